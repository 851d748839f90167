#include "site/arquivo_chave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ambiente_teste.h"
#include "site/cofre.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms SO_DONO = fs::perms::owner_read | fs::perms::owner_write;

std::string conteudo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class ArquivoChave : public ::testing::Test {
 protected:
  teste::PastaTemporaria tmp;
  fs::path arq = tmp.caminho() / "sub" / "chave.dat";
};

TEST_F(ArquivoChave, SoODonoLeEEscreveMesmoSemUmask) {
  const mode_t antiga = ::umask(0);
  gravar_arquivo_chave(arq, "k-123 é");
  ::umask(antiga);
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
  EXPECT_EQ(conteudo(arq), "k-123 é");
  EXPECT_FALSE(fs::exists(fs::path(arq) += ".tmp"));
  EXPECT_EQ(ler_arquivo_chave(arq), "k-123 é");
}

TEST_F(ArquivoChave, RegravarSubstituiOConteudo) {
  gravar_arquivo_chave(arq, "uma-chave-bem-mais-longa");
  gravar_arquivo_chave(arq, "curta");
  EXPECT_EQ(ler_arquivo_chave(arq), "curta");
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
}

TEST_F(ArquivoChave, LinkPlantadoNoTemporarioNaoESeguido) {
  const fs::path alvo = tmp.caminho() / "alvo";
  { std::ofstream(alvo) << "original"; }
  fs::create_directories(arq.parent_path());
  fs::create_symlink(alvo, fs::path(arq) += ".tmp");
  gravar_arquivo_chave(arq, "segredo");
  EXPECT_EQ(conteudo(alvo), "original");
  EXPECT_FALSE(fs::is_symlink(arq));
  EXPECT_EQ(ler_arquivo_chave(arq), "segredo");
}

TEST_F(ArquivoChave, LeituraFechaArquivoAberto) {
  fs::create_directories(arq.parent_path());
  { std::ofstream(arq) << "k"; }
  fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read);
  EXPECT_EQ(ler_arquivo_chave(arq), "k");
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
}

TEST_F(ArquivoChave, AusenteVazioEApagar) {
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
  EXPECT_NO_THROW(apagar_arquivo_chave(arq));
  fs::create_directories(arq.parent_path());
  { std::ofstream(arq) << ""; }
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
  gravar_arquivo_chave(arq, "k");
  apagar_arquivo_chave(arq);
  EXPECT_FALSE(fs::exists(arq));
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
}

TEST_F(ArquivoChave, SemPastaGravavelFalhaComMensagem) {
  const fs::path bloqueio = tmp.caminho() / "arquivo-comum";
  { std::ofstream(bloqueio) << "x"; }
  EXPECT_THROW(gravar_arquivo_chave(bloqueio / "chave.dat", "k"), std::runtime_error);
}

// Without a QCoreApplication the platform store is not tried: the file keeps the key.
TEST(CofreSemAplicacao, UsaOArquivoDoUsuario) {
  teste::PastaTemporaria tmp;
  teste::Variavel appdata{"APPDATA", tmp.caminho().c_str()};
  Cofre::gravar("k-local");
  EXPECT_FALSE(Cofre::sistema_disponivel());
  EXPECT_EQ(conteudo(ARQ_CHAVE()), "k-local");
  EXPECT_EQ(fs::status(ARQ_CHAVE()).permissions(), SO_DONO);
  EXPECT_EQ(Cofre::ler(), "k-local");
  Cofre::apagar();
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()));
  EXPECT_FALSE(Cofre::ler().has_value());
}

}  // namespace
}  // namespace darevuze::site
