// The stored key in the Windows Credential Manager (wine implements CredWrite,
// CredRead and CredDelete): the entry itself, and the window's store on top of
// it, with the key file of a user folder named outside ASCII; and the
// notification sound through MessageBeep.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <string>

#include "site/arquivo_chave.h"
#include "site/chaveiro.h"
#include "site/cofre.h"
#include "tests/comum/esperar_qt.h"
#include "tests/comum/pasta_temporaria.h"
#include "ui/som.h"

namespace {

namespace fs = std::filesystem;
using darevuze::site::Chaveiro;

// The store answers at once; its answer, taken synchronously.
Chaveiro::Resposta ler(Chaveiro& c) {
  Chaveiro::Resposta r;
  c.ler([&](Chaveiro::Resposta x) { r = std::move(x); });
  return r;
}
Chaveiro::Estado gravar(Chaveiro& c, const std::string& v) {
  Chaveiro::Estado e = Chaveiro::Estado::falha;
  c.gravar(v, [&](Chaveiro::Resposta x) { e = x.estado; });
  return e;
}
Chaveiro::Estado apagar(Chaveiro& c) {
  Chaveiro::Estado e = Chaveiro::Estado::falha;
  c.apagar([&](Chaveiro::Resposta x) { e = x.estado; });
  return e;
}

class CofreWindows : public ::testing::Test {
 protected:
  void SetUp() override { apagar(*loja); }
  void TearDown() override { apagar(*loja); }
  std::shared_ptr<Chaveiro> loja = darevuze::site::chaveiro_sistema();
};

TEST_F(CofreWindows, EntradaGravadaLidaEApagada) {
  EXPECT_EQ(ler(*loja).estado, Chaveiro::Estado::ausente);
  ASSERT_EQ(gravar(*loja, "chave-á-1"), Chaveiro::Estado::ok);
  const auto r = ler(*loja);
  EXPECT_EQ(r.estado, Chaveiro::Estado::ok);
  EXPECT_EQ(r.valor, "chave-á-1");
  ASSERT_EQ(gravar(*loja, "chave-2"), Chaveiro::Estado::ok) << "a second write replaces the first";
  EXPECT_EQ(ler(*loja).valor, "chave-2");
  EXPECT_EQ(apagar(*loja), Chaveiro::Estado::ok);
  EXPECT_EQ(ler(*loja).estado, Chaveiro::Estado::ausente);
  EXPECT_EQ(apagar(*loja), Chaveiro::Estado::ausente) << "an entry already gone";
}

// Sign-in stores the key in the Credential Manager and keeps it out of the
// file; a new start finds it; sign-out removes it for good.
TEST_F(CofreWindows, EntrarGuardaNoGerenciadorESairApaga) {
  darevuze::teste::PastaTemporaria pasta;
  const fs::path arquivo =
      pasta.caminho() / u8"João" / "AppData" / "Roaming" / "Darevuze" / "chave.dat";
  fs::create_directories(arquivo.parent_path());
  {
    darevuze::site::Cofre cofre(loja, arquivo);
    cofre.definir("chave-do-piloto");
    ESPERAR_QUE(cofre.em_dia(), 5000);
  }
  auto r = ler(*loja);
  ASSERT_EQ(r.estado, Chaveiro::Estado::ok);
  const auto registro = darevuze::site::ler_registro(r.valor);
  ASSERT_TRUE(registro.has_value());
  EXPECT_EQ(registro->chave, "chave-do-piloto");
  EXPECT_FALSE(fs::exists(arquivo)) << "the key lives in the Credential Manager, not in the file";

  {
    darevuze::site::Cofre cofre(loja, arquivo);
    std::optional<std::optional<std::string>> achada;
    cofre.procurar([&](std::optional<std::string> k) { achada = k; });
    ESPERAR_QUE(achada.has_value(), 5000);
    EXPECT_EQ(*achada, "chave-do-piloto");
    cofre.definir(std::nullopt);
    ESPERAR_QUE(cofre.em_dia(), 5000);
  }
  EXPECT_EQ(ler(*loja).estado, Chaveiro::Estado::ausente) << "sign-out deletes the entry";
  darevuze::site::Cofre cofre(loja, arquivo);
  std::optional<std::optional<std::string>> achada;
  cofre.procurar([&](std::optional<std::string> k) { achada = k; });
  ESPERAR_QUE(achada.has_value(), 5000);
  EXPECT_FALSE(achada->has_value()) << "the key never comes back after a sign-out";
}

TEST(SomWindows, AvisoPassaPeloMessageBeep) {
  EXPECT_TRUE(darevuze::ui::tocar_aviso());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
