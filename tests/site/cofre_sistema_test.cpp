// Runs against a real credential store: see cofre_dbus.sh, which starts a private
// D-Bus session with an unlocked keyring. Skips when no store answers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <iterator>
#include <vector>

#include "ambiente_teste.h"
#include "site/arquivo_chave.h"
#include "site/cofre.h"
#include "site/config.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;

std::string conteudo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class CofreSistema : public ::testing::Test {
 protected:
  void SetUp() override {
    Cofre::gravar("sonda");
    if (!Cofre::sistema_disponivel()) {
      Cofre::apagar();
      GTEST_SKIP() << "nenhum cofre de credenciais respondeu (rode com cofre_dbus.sh)";
    }
  }
  void TearDown() override { Cofre::apagar(); }

  teste::PastaTemporaria tmp;
  teste::Variavel appdata{"APPDATA", tmp.caminho().c_str()};
  teste::Variavel padrao{"DAREVUZE_SITE_PADRAO", nullptr};
};

TEST_F(CofreSistema, GuardaLeEApagaForaDeQualquerArquivo) {
  for (const std::string& chave :
       std::vector<std::string>{"k-1", "chave com espaço e acentuação", std::string(300, 'x')}) {
    SCOPED_TRACE(chave.substr(0, 20));
    Cofre::gravar(chave);
    EXPECT_TRUE(Cofre::sistema_disponivel());
    EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
    EXPECT_EQ(Cofre::ler(), chave);
  }
  Cofre::apagar();
  EXPECT_FALSE(Cofre::ler().has_value());
  // Deleting what is already gone is no error.
  EXPECT_NO_THROW(Cofre::apagar());
}

TEST_F(CofreSistema, ArquivoDeReservaSaiQuandoOCofreVolta) {
  // A key kept in the file while the store was down is still read ...
  Cofre::apagar();
  gravar_arquivo_chave(ARQ_CHAVE(), "k-do-arquivo");
  EXPECT_EQ(Cofre::ler(), "k-do-arquivo");
  // ... and the next write moves it into the store.
  Cofre::gravar("k-do-arquivo");
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
  EXPECT_EQ(Cofre::ler(), "k-do-arquivo");
}

TEST_F(CofreSistema, ConfiguracaoGuardaAChaveNoCofre) {
  fs::create_directories(PASTA_CFG());
  { std::ofstream(ARQ_CFG()) << R"({"url": "https://exemplo.com.br", "chave": "k-velha", "login": "ZIV001"})"; }
  Json cfg = ler_cfg();
  ASSERT_EQ(cfg["chave"], "k-velha");
  salvar_cfg(cfg);
  EXPECT_EQ(conteudo(ARQ_CFG()).find("k-velha"), std::string::npos);
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
  EXPECT_EQ(Cofre::ler(), "k-velha");
  EXPECT_EQ(ler_cfg()["chave"], "k-velha");

  cfg.erase("chave");
  salvar_cfg(cfg);
  EXPECT_FALSE(Cofre::ler().has_value());
  EXPECT_EQ(ler_cfg().count("chave"), 0u);
  EXPECT_EQ(ler_cfg()["login"], "ZIV001");
}

}  // namespace
}  // namespace darevuze::site

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The store's jobs run in local event loops, which need an application object.
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
