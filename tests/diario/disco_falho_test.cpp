// The logbook on a failing disk, through the fault-injection seam: what SQLite
// answers reads in Portuguese, and the logbook comes back when the disk does.

#include "tests/comum/disco_falho.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "diario/banco_diario.h"
#include "diario/diario.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::diario::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::DiscoFalho;
using darevuze::teste::PastaTemporaria;

struct LinhasDisco {
  std::mutex m;
  std::vector<std::string> v;
  void operator()(const std::string& l) {
    std::lock_guard lk(m);
    v.push_back(l);
  }
  std::vector<std::string> copia() {
    std::lock_guard lk(m);
    return v;
  }
};

voo::InicioDiario inicio(const std::string& id) {
  voo::InicioDiario i;
  i.chave = {"https://site", id};
  i.info = Json{{"voo_id", id}, {"numero", "RZV" + id}, {"origem", "SBGR"}, {"destino", "SBRJ"}};
  i.sim = "TESTE";
  i.agora = 1735732800;
  i.intervalo = 5;
  return i;
}

voo::PassoDiario passo(int k) {
  voo::PassoDiario p;
  p.agora = 1735732800.0 + k;
  p.dt = 1;
  p.fase = "Embarque";
  p.amostra.lat = -23.4;
  p.amostra.lon = -46.4;
  return p;
}

TEST(MotivoSqlite, NossasPalavrasAntesDasDoSqlite) {
  struct Caso {
    int rc;
    const char* inicio;
  };
  for (const Caso& c :
       std::vector<Caso>{{SQLITE_FULL, "disco cheio ("},
                         {SQLITE_IOERR_WRITE, "erro de leitura/gravação do disco ("},
                         {SQLITE_CORRUPT, "arquivo danificado ("},
                         {SQLITE_NOTADB, "arquivo danificado ("},
                         {SQLITE_READONLY, "pasta só de leitura ("},
                         {SQLITE_CANTOPEN, "não consegui abrir o arquivo ("},
                         {SQLITE_BUSY, "o diário está em uso por outro programa ("}}) {
    SCOPED_TRACE(c.rc);
    const std::string m = motivo_sqlite(nullptr, c.rc);
    EXPECT_EQ(m.rfind(c.inicio, 0), 0u) << m;
    EXPECT_NE(m.find(sqlite3_errstr(c.rc)), std::string::npos) << m;
  }
}

// Each way the disk refuses the logbook: the reason reads in Portuguese, with
// the system's own words, and a file that was there is left as it was.
TEST(DiarioNoDiscoFalho, AbrirDizOMotivo) {
  struct Caso {
    const char* nome;
    void (*preparar)(DiscoFalho&);
    const char* motivo;
  };
  const std::vector<Caso> casos = {
      {"disco cheio", [](DiscoFalho& d) { d.encher(0); }, "disco cheio ("},
      {"só de leitura", [](DiscoFalho& d) { d.so_leitura(); }, "pasta só de leitura ("},
      {"fsync com erro", [](DiscoFalho& d) { d.falhar(OperacaoDisco::descarregar, EIO, 1, true); },
       "erro de leitura/gravação do disco ("},
      {"sem permissão", [](DiscoFalho& d) { d.falhar(OperacaoDisco::criar, EACCES, 1, true); },
       "sem permissão ("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    DiscoFalho disco;
    c.preparar(disco);
    try {
      BancoDiario::abrir(arq, {});
      ADD_FAILURE() << "opened";
    } catch (const ErroDiario& e) {
      EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
    }
    EXPECT_GE(disco.falhas(), 1);
  }
}

// A healthy logbook that cannot be read is never called someone else's file:
// the pilot is told what stands in the way.
TEST(DiarioNoDiscoFalho, LeituraImpedidaNaoEDiarioAlheio) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "diario.sqlite";
  {
    Diario d(arq, {});
    d.comecou(inicio("1"));
    d.sincronizar();
  }
  struct Caso {
    const char* nome;
    void (*preparar)(DiscoFalho&);
    const char* mensagem;
  };
  const std::vector<Caso> casos = {
      // SQLite writes its index beside the file even to read it.
      {"pasta só de leitura", [](DiscoFalho& d) { d.so_leitura(); },
       "a pasta %s não pode ser gravada (erro no diário: pasta só de leitura ("},
      {"arquivo sem permissão",
       [](DiscoFalho& d) { d.falhar(OperacaoDisco::ler, EACCES, 1, true); },
       "não consegui abrir %s (sem permissão ("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DiscoFalho disco;
    c.preparar(disco);
    std::string esperado = c.mensagem;
    const std::string alvo =
        std::string(c.nome) == "pasta só de leitura" ? pasta.caminho().string() : arq.string();
    esperado.replace(esperado.find("%s"), 2, alvo);
    try {
      BancoDiario::abrir_leitura(arq);
      ADD_FAILURE() << "opened";
    } catch (const ErroDiario& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(esperado), std::string::npos) << m;
      EXPECT_EQ(m.find("não é um diário"), std::string::npos) << m;
    }
  }
  // The disk healthy again: the same file reads.
  EXPECT_EQ(BancoDiario::abrir_leitura(arq)->listar().size(), 1u);
}

// The disk fails in the middle of a flight and recovers: the logbook is tried
// again with everything handed over meanwhile, the site's answer included,
// and nothing is lost, torn or left "não enviado".
TEST(DiarioNoDiscoFalho, VoltaQuandoODiscoVoltaSemPerderNada) {
  struct Caso {
    const char* nome;
    void (*falhar)(DiscoFalho&);
    const char* motivo;  // in the one line logged
  };
  const std::vector<Caso> casos = {
      {"disco cheio", [](DiscoFalho& d) { d.encher(0); }, "(disco cheio ("},
      // Under a file already open, SQLite sees a write that fails.
      {"pasta só de leitura", [](DiscoFalho& d) { d.so_leitura(); },
       "(erro de leitura/gravação do disco ("},
      {"erro ao escrever", [](DiscoFalho& d) { d.falhar(OperacaoDisco::escrever, EIO, 1, true); },
       "(erro de leitura/gravação do disco ("},
      {"fsync com erro", [](DiscoFalho& d) { d.falhar(OperacaoDisco::descarregar, EIO, 1, true); },
       "(erro de leitura/gravação do disco ("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    LinhasDisco log;
    const voo::InicioDiario i = inicio("7");
    {
      Diario d(arq, std::ref(log));
      d.comecou(i);
      for (int k = 0; k < 10; ++k) d.passo(i.chave, passo(k));
      d.sincronizar();
      ASSERT_TRUE(d.gravando());
      {
        DiscoFalho disco("diario.sqlite");
        c.falhar(disco);
        for (int k = 10; k < 20; ++k) d.passo(i.chave, passo(k));
        d.relatorio(i.chave, Json{{"minutos_voo", 42}}, 1735733000);
        d.sincronizar();
        EXPECT_FALSE(d.gravando());
        EXPECT_GE(disco.falhas(), 1);
        // The site's answer comes while the disk is still failing.
        d.resposta(i.chave, Json{{"status", "aprovado"}, {"nota", 100}});
        d.sincronizar();
        EXPECT_FALSE(d.gravando());
      }
      d.sincronizar();
      EXPECT_TRUE(d.gravando());
    }
    const auto ls = log.copia();
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0].rfind("Não consegui gravar o diário de bordo (", 0), 0u) << ls[0];
    EXPECT_NE(ls[0].find(c.motivo), std::string::npos) << ls[0];
    EXPECT_EQ(ls[1], "Diário de bordo gravado de novo.");

    auto b = BancoDiario::abrir_leitura(arq);
    const auto lista = b->listar();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].situacao, ENVIADO);
    EXPECT_EQ(lista[0].status, "aprovado");
    EXPECT_EQ(lista[0].nota, 100);
    EXPECT_EQ(lista[0].minutos, 42);
    const auto v = b->ler(lista[0].id);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->leituras.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(v->leituras[k].agora, 1735732800.0 + k) << k;
  }
}

// At the next start, the site's history corrects the flights whose answer the
// logbook never got: only those left in progress or not sent, of that site.
TEST(DiarioNoDiscoFalho, HistoricoDoSiteCorrigeOsNaoEnviados) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "diario.sqlite";
  {
    Diario d(arq, {});
    for (const char* id : {"1", "2", "3", "4"}) d.comecou(inicio(id));
    d.nao_enviado(inicio("1").chave);
    d.cancelado(inicio("3").chave);
    d.sincronizar();
  }
  LinhasDisco log;
  {
    Diario d(arq, std::ref(log));
    const Json aprovado = {{"status", "aprovado"}, {"nota", 95}};
    d.avaliados({{inicio("1").chave, aprovado},
                 {inicio("2").chave, Json{{"status", "pendente"}, {"nota", nullptr}}},
                 {inicio("3").chave, aprovado},
                 {{"https://outro", "4"}, aprovado}});
    d.sincronizar();
  }
  EXPECT_TRUE(log.copia().empty());
  std::map<std::string, ResumoVoo> por_id;
  for (auto& r : BancoDiario::abrir_leitura(arq)->listar()) por_id[r.voo_id] = r;
  ASSERT_EQ(por_id.size(), 4u);
  EXPECT_EQ(por_id["1"].situacao, ENVIADO) << "not sent: the history shows it graded";
  EXPECT_EQ(por_id["1"].nota, 95);
  EXPECT_EQ(por_id["2"].situacao, ENVIADO) << "left in progress by a crash";
  EXPECT_EQ(por_id["2"].status, "pendente");
  EXPECT_EQ(por_id["3"].situacao, CANCELADO) << "a cancel stays";
  EXPECT_EQ(por_id["4"].situacao, NAO_ENVIADO) << "another site's flight of the same number";
}

}  // namespace
}  // namespace darevuze::diario::teste
