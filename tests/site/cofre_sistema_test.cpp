// Runs against a real credential store: see cofre_dbus.sh, which starts a private
// D-Bus session with an unlocked keyring. Skips when no store answers.

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "ambiente_teste.h"
#include "site/arquivo_chave.h"
#include "site/chaveiro.h"
#include "site/cofre.h"
#include "site/config.h"
#include "tests/comum/esperar_qt.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;

// One job on the real store, waited for: what it answered, or nullopt when it
// did not answer.
std::optional<Chaveiro::Resposta> direto(
    const std::function<void(Chaveiro&, Chaveiro::Pronto)>& job) {
  // The answer may come later through the Qt event loop, which qWaitFor keeps running for up to 10
  // seconds; r stays nullopt if that runs out.
  auto c = chaveiro_sistema();
  std::optional<Chaveiro::Resposta> r;
  job(*c, [&r](Chaveiro::Resposta x) { r = std::move(x); });
  QTest::qWaitFor([&] { return r.has_value(); }, 10000);
  return r;
}

// Reads the store's raw entry without going through a Cofre. No answer and a state other than ok
// both give nullopt.
std::optional<std::string> entrada() {
  const auto r = direto([](Chaveiro& c, Chaveiro::Pronto p) { c.ler(std::move(p)); });
  if (!r || r->estado != Chaveiro::Estado::ok) return std::nullopt;
  return r->valor;
}

class ChaveiroSistema : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asked once: a store that hangs costs one wait, not one per test.
    static const bool responde = [] {
      // The probe really writes an entry, so a store counts only if it accepts writes. The apagar
      // call below clears it before the first test body runs.
      const auto r =
          direto([](Chaveiro& c, Chaveiro::Pronto p) { c.gravar("sonda", std::move(p)); });
      return r && r->estado == Chaveiro::Estado::ok;
    }();
    if (!responde) GTEST_SKIP() << "nenhum cofre de credenciais respondeu (rode com cofre_dbus.sh)";
    // Reached only when the test was not skipped, so TearDown does not wait again on a store that
    // failed the probe.
    usado_ = true;
    apagar();
  }
  void TearDown() override {
    if (usado_) apagar();
  }
  static void apagar() {
    direto([](Chaveiro& c, Chaveiro::Pronto p) { c.apagar(std::move(p)); });
  }

  // Each call builds a new Cofre over the real store and the key file, as a program start would.
  std::unique_ptr<Cofre> cofre() {
    return std::make_unique<Cofre>(chaveiro_sistema(), ARQ_CHAVE());
  }
  std::optional<std::string> procurar() {
    auto c = cofre();
    std::vector<std::optional<std::string>> achados;
    c->procurar([&](const std::optional<std::string>& k) { achados.push_back(k); });
    // The key can be reported before store and file are in line, so both are waited for; otherwise
    // a caller could check the file too early.
    QTest::qWaitFor([&] { return !achados.empty() && c->em_dia(); }, 10000);
    EXPECT_EQ(achados.size(), 1u);
    return achados.empty() ? std::nullopt : achados[0];
  }

  bool usado_ = false;
  teste::PastaTemporaria tmp;
  // Declared after tmp, so the variable is restored before the folder object is destroyed.
  teste::Variavel appdata{"APPDATA", tmp.caminho().c_str()};
};

TEST_F(ChaveiroSistema, GuardaLeEApagaForaDeQualquerArquivo) {
  auto c = cofre();
  for (const std::string& chave :
       std::vector<std::string>{"k-1", "chave com espaço e acentuação", std::string(300, 'x')}) {
    SCOPED_TRACE(chave.substr(0, 20));
    c->definir(chave);
    ESPERAR_QUE(c->em_dia(), 10000);
    EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
    ASSERT_TRUE(entrada().has_value());
    // The store holds the record's text, not the bare key, so it is parsed before comparing.
    EXPECT_EQ(ler_registro(*entrada())->chave, chave);
    EXPECT_EQ(procurar(), chave);
  }
  c->definir(std::nullopt);
  ESPERAR_QUE(c->em_dia(), 10000);
  EXPECT_FALSE(entrada().has_value());
  EXPECT_FALSE(fs::exists(ARQ_CHAVE())) << "the sign-out note goes once the store confirmed";
  EXPECT_EQ(procurar(), std::nullopt);
}

TEST_F(ChaveiroSistema, ArquivoDeReservaVaiParaOCofreQuandoEleVolta) {
  // A key kept in the file while the store was down, newer than the store's.
  direto([](Chaveiro& c, Chaveiro::Pronto p) {
    c.gravar(texto_registro({"k-velha", 100}), std::move(p));
  });
  // Time 200 here beats 100 in the store, so this key replaces the stored one and the file goes.
  gravar_arquivo_chave(ARQ_CHAVE(), {"k-do-arquivo", 200});
  EXPECT_EQ(procurar(), "k-do-arquivo");
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
  EXPECT_EQ(ler_registro(entrada().value_or(""))->chave, "k-do-arquivo");
}

TEST_F(ChaveiroSistema, SaidaNaoConfirmadaApagaOCofreNaPartida) {
  direto([](Chaveiro& c, Chaveiro::Pronto p) {
    c.gravar(texto_registro({"k-1", 100}), std::move(p));
  });
  // A record with no key is a sign-out. At 200 it outdates the key of 100, so the search reports
  // no key, deletes the store's entry and then drops the file.
  gravar_arquivo_chave(ARQ_CHAVE(), {std::nullopt, 200});
  EXPECT_EQ(procurar(), std::nullopt);
  EXPECT_FALSE(entrada().has_value());
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
}

TEST_F(ChaveiroSistema, ChaveDaConfiguracaoVaiParaOCofre) {
  fs::create_directories(PASTA_CFG());
  {
    std::ofstream(ARQ_CFG())
        << R"({"url": "https://exemplo.com.br", "chave": "k-velha", "login": "ZIV001"})";
  }
  Json cfg = ler_cfg();
  ASSERT_EQ(cfg["chave"], "k-velha");
  // What the window does at its next write.
  auto c = cofre();
  c->definir(cfg["chave"].get<std::string>());
  // cfg still holds the key at this point, so its absence from the saved file is the doing of
  // salvar_cfg.
  salvar_cfg(cfg);
  ESPERAR_QUE(c->em_dia(), 10000);
  EXPECT_EQ(teste::ler_arquivo(ARQ_CFG()).find("k-velha"), std::string::npos);
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
  // A new Cofre has no memory of the key and the file is gone, so this answer comes from the
  // store.
  EXPECT_EQ(procurar(), "k-velha");
}

}  // namespace
}  // namespace darevuze::site
