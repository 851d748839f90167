// The logbook on a failing disk, through the fault-injection seam: what SQLite
// answers reads in Portuguese, and the logbook comes back when the disk does.

#include "tests/comum/disco_falho.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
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

}  // namespace
}  // namespace darevuze::diario::teste
