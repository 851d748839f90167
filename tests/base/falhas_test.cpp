// The crash seam: the run marker, the report a crash leaves, and how many
// reports stay.

#include "base/falhas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/comum/pasta_temporaria.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace darevuze {
namespace {

namespace fs = std::filesystem;

TEST(MarcaExecucao, SoUmaSaidaLimpaApagaAMarca) {
  teste::PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "darevuze.execucao";
  {
    MarcaExecucao primeira(arq);
    EXPECT_FALSE(primeira.anterior_caiu());
    EXPECT_TRUE(fs::exists(arq));
    // No clean exit: the marker stays, as after a crash.
  }
  const fs::path falhas = pasta.caminho() / "falhas";
  fs::create_directories(falhas);
  {
    MarcaExecucao segunda(arq);
    EXPECT_TRUE(segunda.anterior_caiu());
    // Ended from outside: no report since the last start.
    EXPECT_FALSE(segunda.anterior_deixou_relatorio(falhas));
    // A crash of this run leaves one.
    std::ofstream(falhas / "falha-2027-01-04-101500.txt") << "Sinal: 11";
  }
  {
    MarcaExecucao segunda(arq);
    EXPECT_TRUE(segunda.anterior_caiu());
    EXPECT_TRUE(segunda.anterior_deixou_relatorio(falhas));
    segunda.encerrar_limpo();
    segunda.encerrar_limpo();
    EXPECT_FALSE(fs::exists(arq));
  }
  MarcaExecucao terceira(arq);
  EXPECT_FALSE(terceira.anterior_caiu());
  EXPECT_FALSE(terceira.anterior_deixou_relatorio(falhas));
}

TEST(Falhas, FicamAsCincoMaisNovasComSeusDumps) {
  teste::PastaTemporaria pasta;
  const fs::path dir = pasta.caminho();
  for (int i = 1; i <= 8; ++i) {
    const std::string nome = "falha-2026-12-0" + std::to_string(i) + "-080000";
    std::ofstream(dir / (nome + ".txt")) << "relatório";
    std::ofstream(dir / (nome + ".dmp")) << "MDMP";
  }
  std::ofstream(dir / "leia.txt") << "não é relatório";
  apagar_falhas_antigas(dir);
  const auto r = relatorios_falha(dir);
  ASSERT_EQ(r.size(), FALHAS_GUARDADAS);
  EXPECT_EQ(r.front().filename(), "falha-2026-12-04-080000.txt");
  EXPECT_EQ(r.back().filename(), "falha-2026-12-08-080000.txt");
  EXPECT_FALSE(fs::exists(dir / "falha-2026-12-03-080000.dmp"));
  EXPECT_TRUE(fs::exists(dir / "falha-2026-12-04-080000.dmp"));
  EXPECT_TRUE(fs::exists(dir / "leia.txt"));
}

#ifndef _WIN32
// The child installs the handler and crashes; the parent reads what it left.
TEST(Falhas, SinalFatalDeixaRelatorioComPilhaEOFimDoRegistro) {
  // Forked without exec: the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  teste::PastaTemporaria pasta;
  const fs::path dir = pasta.caminho() / "falhas";
  const fs::path registro = pasta.caminho() / "darevuze-2027-01-04-101500.log";
  {
    std::ofstream f(registro);
    // More than the tail the report takes: the first lines must not appear.
    for (int i = 0; i < 400; ++i) f << "10:15:00  linha antiga " << i << "\n";
    f << "10:16:00  Fase: Subida\n";
  }
  EXPECT_EXIT(
      {
        instalar_relatorio_falhas(dir, "2.1", registro);
        provocar_falha();
      },
      testing::KilledBySignal(SIGSEGV), "");
  const auto r = relatorios_falha(dir);
  ASSERT_EQ(r.size(), 1u);
  const std::string t = teste::ler_arquivo(r[0]);
  EXPECT_NE(t.find("Darevuze 2.1 (Linux)"), std::string::npos) << t;
  EXPECT_NE(t.find("Sinal: 11 SIGSEGV"), std::string::npos) << t;
  EXPECT_NE(t.find("Endereço: 0x0000000000000000"), std::string::npos) << t;
  // A backtrace with at least the frames of the handler and of the crash.
  const auto pilha = t.find("Pilha:\n");
  ASSERT_NE(pilha, std::string::npos);
  EXPECT_GT(std::count(t.begin() + static_cast<long>(pilha), t.end(), '\n'), 5) << t;
  EXPECT_NE(t.find("Fase: Subida"), std::string::npos) << t;
  EXPECT_EQ(t.find("linha antiga 0\n"), std::string::npos) << t;
  // Whole lines only: the tail does not begin in the middle of one.
  const auto cauda = t.find("Últimas linhas do registro:\n");
  ASSERT_NE(cauda, std::string::npos);
  EXPECT_EQ(t.substr(cauda + std::string("Últimas linhas do registro:\n").size(), 10),
            "10:15:00  ");
}
#endif

}  // namespace
}  // namespace darevuze
