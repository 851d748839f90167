// The stored key against a credential store that answers, fails, hangs or
// answers late: nothing waits, the later record wins, and a sign-out is never
// undone.

#include "site/cofre.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ambiente_teste.h"
#include "base/falha_disco.h"
#include "site/arquivo_chave.h"
#include "tests/comum/chaveiro_falso.h"
#include "tests/comum/disco_falho.h"
#include "tests/comum/esperar_qt.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::ChaveiroFalso;
using Modo = ChaveiroFalso::Modo;

constexpr int ESPERA_MS = 100;
constexpr int REPETIR_MS = 300;

class CofreFalso : public ::testing::Test {
 protected:
  teste::PastaTemporaria tmp;
  fs::path arq = tmp.caminho() / "chave.dat";
  std::shared_ptr<ChaveiroFalso> loja = std::make_shared<ChaveiroFalso>();
  RelogioVirtual rel{1000};
  std::vector<std::string> erros;
  std::vector<std::optional<std::string>> achados;

  std::unique_ptr<Cofre> novo_cofre() {
    auto c = std::make_unique<Cofre>(loja, arq, rel, ESPERA_MS, REPETIR_MS);
    c->ao_erro = [this](const std::string& m) { erros.push_back(m); };
    return c;
  }
  void procurar(Cofre& c) {
    c.procurar([this](const std::optional<std::string>& k) { achados.push_back(k); });
  }

  std::optional<RegistroChave> na_loja() const {
    if (!loja->entrada) return std::nullopt;
    return ler_registro(*loja->entrada);
  }
  std::optional<RegistroChave> no_arquivo() const { return ler_arquivo_chave(arq); }
  // The store and the file never both hold a key once things settle.
  void nunca_os_dois() const {
    const auto f = no_arquivo();
    EXPECT_FALSE(loja->entrada && f && f->chave) << "key in the store and in the file";
  }
};

TEST_F(CofreFalso, ChaveVaiParaOCofreEOArquivoSai) {
  gravar_arquivo_chave(arq, {"k-velha", 500});
  auto c = novo_cofre();
  c->definir("k-1");
  EXPECT_FALSE(c->em_dia()) << "nothing waits for the store";
  ESPERAR_QUE(c->em_dia(), 2000);
  EXPECT_EQ(na_loja(), (RegistroChave{"k-1", 1000}));
  EXPECT_FALSE(fs::exists(arq));

  // Setting what is set asks nothing of the store.
  const auto pedidos = loja->chamadas.size();
  c->definir("k-1");
  QTest::qWait(50);
  EXPECT_EQ(loja->chamadas.size(), pedidos);
  EXPECT_TRUE(erros.empty());
}

struct CasoAchar {
  const char* nome;
  std::optional<std::string> loja;           // the store's entry, as text
  std::optional<RegistroChave> arquivo;      // the key file
  std::optional<std::string> achada;         // the key the window gets
  std::optional<RegistroChave> loja_depois;  // the store once in line
};
void PrintTo(const CasoAchar& c, std::ostream* os) {
  *os << c.nome;
}

class Achar : public CofreFalso, public ::testing::WithParamInterface<CasoAchar> {};

TEST_P(Achar, OMaisRecenteVence) {
  const auto& c = GetParam();
  loja->entrada = c.loja;
  if (c.arquivo) gravar_arquivo_chave(arq, *c.arquivo);
  auto cofre = novo_cofre();
  procurar(*cofre);
  ESPERAR_QUE(!achados.empty(), 2000);
  ESPERAR_QUE(cofre->em_dia(), 2000);
  EXPECT_EQ(achados, std::vector<std::optional<std::string>>{c.achada});
  EXPECT_EQ(na_loja(), c.loja_depois);
  EXPECT_FALSE(fs::exists(arq)) << "the file has nothing left to keep";
  EXPECT_TRUE(erros.empty());
}

const std::string K_100 = texto_registro({"k-loja", 100});
const std::string K_300 = texto_registro({"k-loja", 300});

INSTANTIATE_TEST_SUITE_P(
    Cofre, Achar,
    ::testing::Values(
        CasoAchar{"nada", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        CasoAchar{"so_na_loja", K_100, std::nullopt, "k-loja", RegistroChave{"k-loja", 100}},
        CasoAchar{"chave_da_versao_anterior", "k-crua", std::nullopt, "k-crua",
                  RegistroChave{"k-crua", 0}},
        CasoAchar{"arquivo_guardado_com_o_cofre_fora_vai_para_ele", std::nullopt,
                  RegistroChave{"k-arq", 200}, "k-arq", RegistroChave{"k-arq", 200}},
        CasoAchar{"arquivo_mais_novo_vence", K_100, RegistroChave{"k-arq", 200}, "k-arq",
                  RegistroChave{"k-arq", 200}},
        CasoAchar{"loja_mais_nova_vence", K_300, RegistroChave{"k-arq", 200}, "k-loja",
                  RegistroChave{"k-loja", 300}},
        CasoAchar{"empate_fica_com_a_loja", K_100, RegistroChave{"k-arq", 100}, "k-loja",
                  RegistroChave{"k-loja", 100}},
        CasoAchar{"saida_nao_confirmada_apaga_a_loja", K_100, RegistroChave{std::nullopt, 200},
                  std::nullopt, std::nullopt},
        CasoAchar{"entrada_depois_da_saida_vale", K_300, RegistroChave{std::nullopt, 200}, "k-loja",
                  RegistroChave{"k-loja", 300}},
        CasoAchar{"saida_ja_confirmada", std::nullopt, RegistroChave{std::nullopt, 200},
                  std::nullopt, std::nullopt}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(CofreFalso, CofreQueFalhaUsaOArquivoAteVoltar) {
  loja->modo = Modo::falha;
  auto c = novo_cofre();
  c->definir("k-1");
  ESPERAR_QUE(no_arquivo() == (RegistroChave{"k-1", 1000}), 2000);
  EXPECT_FALSE(loja->entrada);
#ifndef _WIN32
  // Windows keeps no mode bits: there the profile folder's ACL makes it private.
  EXPECT_EQ(fs::status(arq).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_TRUE(erros.empty()) << "the file is a fallback, not an error";

  // The store comes back: the next retry moves the key into it.
  loja->modo = Modo::responde;
  ESPERAR_QUE(c->em_dia(), 5 * REPETIR_MS);
  EXPECT_EQ(na_loja(), (RegistroChave{"k-1", 1000}));
  EXPECT_FALSE(fs::exists(arq));
}

TEST_F(CofreFalso, CofrePresoNaoSeguraNadaEAChaveFicaNoArquivo) {
  loja->modo = Modo::trava;
  auto c = novo_cofre();
  c->definir("k-1");
  EXPECT_EQ(loja->presos(), 1u);
  ESPERAR_QUE(no_arquivo() == (RegistroChave{"k-1", 1000}), 2000);

  // While the store stays hung, a new key goes straight to the file.
  rel.avancar(10);
  c->definir("k-2");
  EXPECT_EQ(no_arquivo(), (RegistroChave{"k-2", 1010}));
  EXPECT_EQ(loja->presos(), 1u) << "no job piles up on a hung store";

  // The store comes back and answers the old job: the newest key goes in.
  loja->modo = Modo::responde;
  loja->soltar();
  ESPERAR_QUE(c->em_dia(), 2000);
  EXPECT_EQ(na_loja(), (RegistroChave{"k-2", 1010}));
  EXPECT_FALSE(fs::exists(arq));
}

TEST_F(CofreFalso, SaidaComCofrePresoNaoTrazAChaveDeVolta) {
  auto c = novo_cofre();
  c->definir("k-1");
  ESPERAR_QUE(c->em_dia(), 2000);

  loja->modo = Modo::trava;
  rel.avancar(60);
  c->definir(std::nullopt);
  // Written down before the store is asked.
  EXPECT_EQ(no_arquivo(), (RegistroChave{std::nullopt, 1060}));
  QTest::qWait(ESPERA_MS * 3);
  EXPECT_EQ(na_loja(), (RegistroChave{"k-1", 1000})) << "the store never answered";
  c.reset();

  // Next start, the store answering again: the key stays gone, and leaves the store.
  loja = std::make_shared<ChaveiroFalso>();
  loja->entrada = texto_registro({"k-1", 1000});
  auto d = novo_cofre();
  procurar(*d);
  ESPERAR_QUE(d->em_dia(), 2000);
  EXPECT_EQ(achados, std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_FALSE(loja->entrada);
  EXPECT_FALSE(fs::exists(arq));
}

TEST_F(CofreFalso, ApagarQueFalhaETentadoDeNovo) {
  loja->entrada = texto_registro({"k-1", 900});
  loja->modo = Modo::falha;
  auto c = novo_cofre();
  c->definir(std::nullopt);
  QTest::qWait(ESPERA_MS);
  EXPECT_TRUE(loja->entrada);
  EXPECT_EQ(no_arquivo(), (RegistroChave{std::nullopt, 1000}));

  loja->modo = Modo::responde;
  ESPERAR_QUE(c->em_dia(), 5 * REPETIR_MS);
  EXPECT_FALSE(loja->entrada);
  EXPECT_FALSE(fs::exists(arq));
  EXPECT_TRUE(erros.empty());
}

// A write that hung lands after the pilot signed out: it is deleted again.
TEST_F(CofreFalso, GravacaoAtrasadaDepoisDaSaidaEDesfeita) {
  loja->modo = Modo::trava;
  auto c = novo_cofre();
  c->definir("k-1");
  // Past the time-out the key goes to the file meanwhile.
  ESPERAR_QUE(no_arquivo() == (RegistroChave{"k-1", 1000}), 2000);
  rel.avancar(5);
  c->definir(std::nullopt);
  EXPECT_EQ(no_arquivo(), (RegistroChave{std::nullopt, 1005}));

  loja->modo = Modo::responde;
  loja->soltar();
  EXPECT_TRUE(loja->entrada) << "the late write landed";
  ESPERAR_QUE(c->em_dia(), 2000);
  EXPECT_FALSE(loja->entrada);
  EXPECT_FALSE(fs::exists(arq));
  nunca_os_dois();
}

TEST_F(CofreFalso, RespostaAtrasadaDaProcuraChegaDepois) {
  loja->entrada = texto_registro({"k-1", 900});
  loja->atraso_ms = ESPERA_MS * 3;
  auto c = novo_cofre();
  procurar(*c);
  EXPECT_TRUE(achados.empty());
  // At the time-out the file (empty) answers for the store ...
  ESPERAR_QUE(!achados.empty(), 5000);
  EXPECT_EQ(achados[0], std::nullopt);
  // ... and the late answer brings the key.
  ESPERAR_QUE(achados.size() >= 2, 5000);
  EXPECT_EQ(achados, (std::vector<std::optional<std::string>>{std::nullopt, "k-1"}));
}

TEST_F(CofreFalso, MudancaDaJanelaVenceAProcura) {
  loja->entrada = texto_registro({"k-velha", 900});
  loja->modo = Modo::trava;
  auto c = novo_cofre();
  procurar(*c);
  c->definir("k-nova");
  loja->modo = Modo::responde;
  loja->soltar();
  ESPERAR_QUE(c->em_dia(), 2000);
  EXPECT_TRUE(achados.empty());
  EXPECT_EQ(na_loja(), (RegistroChave{"k-nova", 1000}));
}

// A sign-out whose marker the disk refuses: while the store also fails, the
// pilot is warned that the key may still be there; a store that confirms the
// deletion needs no marker and no warning.
TEST_F(CofreFalso, SaidaSemMarcaNemCofreAvisa) {
  struct Caso {
    const char* nome;
    Modo modo;
    int erro;  // of the marker's write
    bool aviso;
  };
  const std::vector<Caso> casos = {
      {"cofre falha, disco cheio", Modo::falha, ENOSPC, true},
      {"cofre falha, erro de disco", Modo::falha, EIO, true},
      {"cofre preso, só de leitura", Modo::trava, EROFS, true},
      {"cofre responde, disco cheio", Modo::responde, ENOSPC, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    erros.clear();
    loja = std::make_shared<ChaveiroFalso>();
    loja->entrada = texto_registro({"k-1", 900});
    loja->modo = c.modo;
    auto cofre = novo_cofre();
    {
      darevuze::teste::DiscoFalho disco("chave.dat");
      disco.falhar(OperacaoDisco::escrever, c.erro, 1, true);
      cofre->definir(std::nullopt);
      EXPECT_FALSE(fs::exists(arq)) << "no marker written";
      if (c.aviso) {
        ESPERAR_QUE(!erros.empty(), 5000);
        EXPECT_EQ(erros[0].rfind("Não foi possível apagar a chave de acesso guardada", 0), 0u)
            << erros[0];
        EXPECT_EQ(erros[0].find("k-1"), std::string::npos) << "the key is never shown";
      } else {
        ESPERAR_QUE(cofre->em_dia(), 2000);
        EXPECT_FALSE(loja->entrada);
        EXPECT_TRUE(erros.empty());
      }
    }
    if (c.modo == Modo::trava) loja->soltar();
    cofre.reset();
  }
}

TEST_F(CofreFalso, ChaveSemLugarEAvisadaUmaVez) {
  loja->modo = Modo::falha;
  arq = tmp.caminho() / "arquivo-comum" / "chave.dat";
  { std::ofstream(tmp.caminho() / "arquivo-comum") << "x"; }
  auto c = novo_cofre();
  c->definir("k-1");
  ESPERAR_QUE(!erros.empty(), 2000);
  EXPECT_EQ(erros[0].rfind("Não foi possível guardar a chave de acesso: ", 0), 0u) << erros[0];
  EXPECT_EQ(erros[0].find("k-1"), std::string::npos) << "the key is never shown";
  // More tries at the store, failing again: once a third has begun, two have
  // had their answer.
  const auto tentativas = loja->chamadas.size();
  ESPERAR_QUE(loja->chamadas.size() >= tentativas + 3, 20 * REPETIR_MS);
  EXPECT_EQ(erros.size(), 1u) << "retries do not repeat the box";
}

TEST_F(CofreFalso, ChaveNaoConfirmadaNaoSePerdeAoFechar) {
  loja->modo = Modo::trava;
  auto c = novo_cofre();
  c->definir("k-1");
  c.reset();
  EXPECT_EQ(no_arquivo(), (RegistroChave{"k-1", 1000}));
}

}  // namespace
}  // namespace darevuze::site
