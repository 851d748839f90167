// The durable writer and the reader on a failing disk: every failure keeps the
// old file whole, leaves no temporary behind and says why in Portuguese.

#include "base/falha_disco.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/disco.h"
#include "tests/comum/disco_falho.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze {
namespace {

namespace fs = std::filesystem;

// Checks the wording of disk errors, then runs gravar_atomico and ler_arquivo_inteiro while a
// DiscoFalho object makes chosen disk operations fail. The fixture first leaves "anterior" in
// config.json on a working disk. A test then creates the DiscoFalho, arms it with an operation and
// an errno value, and makes the call. What it checks is the exception's text and what is left in
// the folder.
TEST(MotivoDisco, NossasPalavrasEAsDoSistemaEntreParenteses) {
  struct Caso {
    int erro;
    const char* nosso;
  };
  for (const Caso& c : std::vector<Caso>{{ENOSPC, "disco cheio"},
                                         {EROFS, "pasta só de leitura"},
                                         {EACCES, "sem permissão"},
                                         {EIO, "erro de leitura/gravação do disco"}}) {
    // The system's text is asked for at run time because its wording depends on the platform; with
    // glibc, ENOSPC gives "disco cheio (No space left on device)".
    const std::string sistema = std::generic_category().message(c.erro);
    EXPECT_EQ(motivo_disco(c.erro), std::string(c.nosso) + " (" + sistema + ")");
  }
  // No words of ours: the system's alone.
  EXPECT_EQ(motivo_disco(EINVAL), std::generic_category().message(EINVAL));
}

class DiscoComFalhas : public ::testing::Test {
 protected:
  teste::PastaTemporaria pasta;
  fs::path arq = pasta.caminho() / "config.json";
  void SetUp() override { gravar_atomico(arq, "anterior"); }
};

TEST_F(DiscoComFalhas, CadaPassoQueFalhaPreservaOAnteriorEDizOMotivo) {
  struct Caso {
    const char* nome;
    // A plain function pointer: the lambdas below capture nothing, so they convert to it, and
    // their auto& becomes DiscoFalho& from this signature.
    void (*preparar)(teste::DiscoFalho&);
    const char* inicio;  // the message begins so
    // Each text ends at the parenthesis that opens the system's own words, so the match does not
    // depend on them.
    const char* motivo;  // and holds our words
  };
  const std::vector<Caso> casos = {
      {"criar sem permissão", [](auto& d) { d.falhar(OperacaoDisco::criar, EACCES); },
       "não consegui criar ", "(sem permissão ("},
      {"pasta só de leitura", [](auto& d) { d.so_leitura(); }, "não consegui criar ",
       "(pasta só de leitura ("},
      {"disco cheio ao escrever", [](auto& d) { d.encher(3); }, "não consegui gravar ",
       "(disco cheio ("},
      {"erro ao escrever", [](auto& d) { d.falhar(OperacaoDisco::escrever, EIO); },
       "não consegui gravar ", "(erro de leitura/gravação do disco ("},
      {"fsync falha", [](auto& d) { d.falhar(OperacaoDisco::descarregar, EIO); },
       "não consegui gravar ", "(erro de leitura/gravação do disco ("},
      {"disco cheio no fsync", [](auto& d) { d.falhar(OperacaoDisco::descarregar, ENOSPC); },
       "não consegui gravar ", "(disco cheio ("},
      {"rename falha", [](auto& d) { d.falhar(OperacaoDisco::renomear, EIO); },
       "não consegui substituir ", "(erro de leitura/gravação do disco ("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::DiscoFalho disco;
    c.preparar(disco);
    try {
      gravar_atomico(arq, "novo conteúdo");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.inicio, 0), 0u) << m;
      EXPECT_NE(m.find(c.motivo), std::string::npos) << m;
    }
    // Shows that the armed failure was really met; an exception from some other cause would not
    // pass for it.
    EXPECT_GE(disco.falhas(), 1);
    EXPECT_EQ(teste::ler_arquivo(arq), "anterior");
    EXPECT_TRUE(temporarios(arq).empty());
    // The disk mends: the next write goes through.
    disco.recuperar();
    // Writing the same text leaves the file as the next case expects to find it.
    gravar_atomico(arq, "anterior");
  }
}

TEST_F(DiscoComFalhas, SoAEnesimaGravacaoFalha) {
  teste::DiscoFalho disco;
  // The third argument picks the second descarregar: "um" goes through, "dois" fails, "três" goes
  // through. This holds only while each write makes one counted descarregar.
  disco.falhar(OperacaoDisco::descarregar, EIO, 2);
  EXPECT_NO_THROW(gravar_atomico(arq, "um"));
  EXPECT_THROW(gravar_atomico(arq, "dois"), std::runtime_error);
  EXPECT_EQ(teste::ler_arquivo(arq), "um");
  EXPECT_NO_THROW(gravar_atomico(arq, "três"));
  EXPECT_EQ(teste::ler_arquivo(arq), "três");
}

TEST_F(DiscoComFalhas, LerDistingueAusenteDeIlegivel) {
  EXPECT_EQ(ler_arquivo_inteiro(arq), std::optional<std::string>("anterior"));
  // A missing file is an empty result, not an exception; the exception is kept for a file that is
  // there and cannot be read.
  EXPECT_EQ(ler_arquivo_inteiro(pasta.caminho() / "nada.json"), std::nullopt);
  teste::DiscoFalho disco;
  disco.falhar(OperacaoDisco::ler, EACCES);
  try {
    ler_arquivo_inteiro(arq);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("não consegui ler"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("(sem permissão ("), std::string::npos) << e.what();
  }
  // A missing file is never asked about: nothing there to fail.
  EXPECT_EQ(ler_arquivo_inteiro(pasta.caminho() / "nada.json"), std::nullopt);
  EXPECT_EQ(teste::ler_arquivo(arq), "anterior");
}

}  // namespace
}  // namespace darevuze
