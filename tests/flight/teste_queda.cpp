// Kills a flying worker (a child process) with SIGKILL at random instants: the
// resume file must always hold a complete record, the one of the last save
// reported or of the save that was completing when the child died.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "tests/comum/processo_filho.h"
#include "tracker/rastreador.h"

#ifndef VOO_FILHO
#error "VOO_FILHO must name the child executable"
#endif

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::lancar;
using darevuze::teste::ler_tudo;
using darevuze::teste::primeira_linha;

struct Salvo {
  double salvo_em;
  size_t posicoes, eventos;
};

std::vector<Salvo> salvos(const std::string& saida) {
  std::vector<Salvo> v;
  std::istringstream in(saida);
  std::string linha;
  while (std::getline(in, linha)) {
    Salvo s{};
    // A line cut by the kill is incomplete and ignored.
    if (std::sscanf(linha.c_str(), "%lf %zu %zu", &s.salvo_em, &s.posicoes, &s.eventos) == 3)
      v.push_back(s);
  }
  return v;
}

TEST(VooQueda, ArquivoSempreCompletoAposSIGKILL) {
  constexpr int RODADAS = 40;
  // 1000x: the four-minute flight takes 0.24 s and a save comes every 10 ms.
  const std::string escala = "1000";
  std::mt19937 gerador(20250101);
  std::uniform_int_distribution<int> atraso_ms(5, 230);
  const fs::path pasta =
      fs::temp_directory_path() / ("darevuze-queda-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  const fs::path arq = pasta / "voo_em_andamento.json";

  for (int rodada = 0; rodada < RODADAS; ++rodada) {
    // Even rounds die at a random instant after the start, the first save
    // included or not; odd ones at a random instant after the first save was
    // reported, so that a loaded machine still puts most kills mid-flight.
    const bool apos_salvar = rodada % 2 == 1;
    const int atraso = apos_salvar ? atraso_ms(gerador) / 2 : atraso_ms(gerador);
    SCOPED_TRACE("rodada " + std::to_string(rodada) + ", morte aos " + std::to_string(atraso) +
                 (apos_salvar ? " ms após o primeiro salvamento" : " ms"));
    fs::remove(arq);
    auto [pid, fd] = lancar(VOO_FILHO, {arq.string(), escala});
    ASSERT_GT(pid, 0);
    std::string saida;
    if (apos_salvar) {
      saida = primeira_linha(fd, 60000);
      if (saida.empty()) ::kill(pid, SIGKILL);
      ASSERT_FALSE(saida.empty()) << "no save reported within 60 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the child ended by itself: " << estado;
    const auto vistos = salvos(saida + ler_tudo(fd));

    if (!fs::exists(arq)) {
      EXPECT_FALSE(apos_salvar) << "the file vanished after a save";
      EXPECT_TRUE(vistos.empty()) << "a reported save left no file";
      continue;
    }
    std::ifstream f(arq, std::ios::binary);
    std::stringstream bruto;
    bruto << f.rdbuf();
    Json reg;
    ASSERT_NO_THROW(reg = Json::parse(bruto.str())) << bruto.str().substr(0, 200);
    ASSERT_TRUE(reg.is_object());
    for (const char* k :
         {"versao", "url", "info", "rastreador", "enviados_pos", "enviados_ev", "salvo_em"})
      ASSERT_TRUE(reg.contains(k)) << k;
    const auto r = rastreio::Rastreador::de_dict(reg["rastreador"]);
    EXPECT_EQ(r.para_dict(), reg["rastreador"]);

    const Salvo arquivo{reg["salvo_em"].get<double>(), reg["rastreador"]["posicoes"].size(),
                        reg["rastreador"]["eventos"].size()};
    if (vistos.empty()) continue;  // killed between the rename and the report
    const Salvo& ultimo = vistos.back();
    if (arquivo.salvo_em == ultimo.salvo_em) {
      EXPECT_EQ(arquivo.posicoes, ultimo.posicoes);
      EXPECT_EQ(arquivo.eventos, ultimo.eventos);
    } else {
      // The next save completed but was not reported yet.
      EXPECT_GT(arquivo.salvo_em, ultimo.salvo_em);
      EXPECT_GE(arquivo.posicoes, ultimo.posicoes);
      EXPECT_GE(arquivo.eventos, ultimo.eventos);
    }
  }
  fs::remove_all(pasta);
}

}  // namespace
}  // namespace darevuze::voo::teste
