// A program whose folder holds no SimConnect.dll, while the current folder
// holds a decoy of that name: the source fails to connect, says where it
// looked, and never loads the decoy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/caminho.h"
#include "sources/fontes.h"
#include "tests/windows/apoio_windows.h"
#include "tests/windows/simulador_falso.h"

namespace {

namespace fs = std::filesystem;
using darevuze::utf8;
using darevuze::fontes::ErroFonte;
using darevuze::fontes::FonteMSFS;

TEST(SimConnectSemDll, DizOndeProcurouENaoCarregaAIsca) {
  const fs::path programa = darevuze::teste::pasta_do_programa();
  const fs::path isca = programa.parent_path() / L"isca";
  ASSERT_FALSE(fs::exists(programa / L"SimConnect.dll"));
  ASSERT_TRUE(fs::exists(isca / L"SimConnect.dll"));
  const fs::path antes = fs::current_path();
  for (const fs::path& atual : {programa, isca}) {
    SCOPED_TRACE(utf8(atual));
    darevuze::teste::mudar_pasta_atual(atual);
    FonteMSFS fonte;
    try {
      fonte.conectar();
      ADD_FAILURE() << "conectar deveria falhar";
    } catch (const ErroFonte& e) {
      EXPECT_EQ(std::string(e.what()), "SimConnect.dll não encontrado na pasta do programa (" +
                                           utf8(programa) + ") — reinstale o Darevuze.");
    }
    EXPECT_THROW(fonte.ler(), ErroFonte);
  }
  darevuze::teste::mudar_pasta_atual(antes);
  EXPECT_EQ(darevuze_simulador_falso()->isca_carregada, 0);
}

}  // namespace
