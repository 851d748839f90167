/*
 * Takes the stored key from text to disk: a table of texts goes through the parser, then the
 * fixture's cases write, read and delete a real file in a temporary folder. They inspect contents,
 * permission bits and leftovers after the calls. A record may hold no key, which still differs
 * from having no record at all.
 */
#include "site/arquivo_chave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ambiente_teste.h"
#include "base/disco.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms SO_DONO = fs::perms::owner_read | fs::perms::owner_write;

class ArquivoChave : public ::testing::Test {
 protected:
  teste::PastaTemporaria tmp;
  // The folder sub does not exist yet, so a write must create it. tmp has to be declared first,
  // since this initializer uses it.
  fs::path arq = tmp.caminho() / "sub" / "chave.dat";
};

TEST(RegistroChave, TextoEVolta) {
  struct Caso {
    const char* nome;
    std::string texto;
    std::optional<RegistroChave> esperado;
  };
  // Text that is not a key record is kept whole as the key, with time 0: {"x":1} is valid JSON,
  // yet comes back as the key itself.
  const std::vector<Caso> casos = {
      {"chave", R"({"chave":"k-1","em":1735732800.5})", RegistroChave{"k-1", 1735732800.5}},
      {"saida", R"({"chave":null,"em":1735732801.0})", RegistroChave{std::nullopt, 1735732801.0}},
      {"chave de versao anterior", "k-antiga", RegistroChave{"k-antiga", 0}},
      {"objeto estranho e chave crua", R"({"x":1})", RegistroChave{R"({"x":1})", 0}},
      {"vazio", "", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ler_registro(c.texto), c.esperado);
    // Bare texts parse to time 0, so only dated records make the round trip.
    if (c.esperado && c.esperado->em > 0) {
      EXPECT_EQ(ler_registro(texto_registro(*c.esperado)), c.esperado);
    }
  }
}

TEST_F(ArquivoChave, SoODonoLeEEscreveMesmoSemUmask) {
  // With umask 0 nothing masks the mode bits, so owner-only access must come from the write
  // itself. The umask is process-wide, hence put back at once.
  const mode_t antiga = ::umask(0);
  gravar_arquivo_chave(arq, {"k-123 é", 10});
  ::umask(antiga);
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
  EXPECT_TRUE(darevuze::temporarios(arq).empty());
  EXPECT_EQ(ler_arquivo_chave(arq), (RegistroChave{"k-123 é", 10}));
}

TEST_F(ArquivoChave, RegravarSubstituiOConteudo) {
  gravar_arquivo_chave(arq, {"uma-chave-bem-mais-longa", 1});
  gravar_arquivo_chave(arq, {std::nullopt, 2});
  EXPECT_EQ(ler_arquivo_chave(arq), (RegistroChave{std::nullopt, 2}));
  // The second record is shorter; overwriting in place without truncating would leave the first
  // key's tail.
  EXPECT_EQ(teste::ler_arquivo(arq).find("longa"), std::string::npos);
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
}

TEST_F(ArquivoChave, LinkPlantadoNoTemporarioNaoESeguido) {
  const fs::path alvo = tmp.caminho() / "alvo";
  { std::ofstream(alvo) << "original"; }
  fs::create_directories(arq.parent_path());
  // chave.dat.tmp now leads to alvo, which a write through the link would overwrite.
  fs::create_symlink(alvo, fs::path(arq) += ".tmp");
  gravar_arquivo_chave(arq, {"segredo", 1});
  EXPECT_EQ(teste::ler_arquivo(alvo), "original");
  EXPECT_FALSE(fs::is_symlink(arq));
  EXPECT_EQ(ler_arquivo_chave(arq)->chave, "segredo");
}

TEST_F(ArquivoChave, LeituraFechaArquivoAberto) {
  fs::create_directories(arq.parent_path());
  { std::ofstream(arq) << "k"; }
  // Starts at 0644; the read itself must narrow it to 0600.
  fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read);
  EXPECT_EQ(ler_arquivo_chave(arq), (RegistroChave{"k", 0}));
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
}

TEST_F(ArquivoChave, AusenteVazioEApagar) {
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
  EXPECT_NO_THROW(apagar_arquivo_chave(arq));
  fs::create_directories(arq.parent_path());
  { std::ofstream(arq) << ""; }
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
  gravar_arquivo_chave(arq, {"k", 1});
  apagar_arquivo_chave(arq);
  EXPECT_FALSE(fs::exists(arq));
  EXPECT_FALSE(ler_arquivo_chave(arq).has_value());
}

TEST_F(ArquivoChave, SemPastaGravavelFalhaComMensagem) {
  // A regular file in the folder's place blocks even root, which permission bits would not.
  const fs::path bloqueio = tmp.caminho() / "arquivo-comum";
  { std::ofstream(bloqueio) << "x"; }
  try {
    gravar_arquivo_chave(bloqueio / "chave.dat", {"k", 1});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Não foi possível guardar a chave de acesso: ", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace darevuze::site
