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
#include "tracker/rastreador.h"

#ifndef VOO_FILHO
#error "VOO_FILHO must name the child executable"
#endif

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;

struct Salvo {
  double salvo_em;
  size_t posicoes, eventos;
};

// Starts the child with its stdout on a pipe; returns (pid, read end).
std::pair<pid_t, int> lancar(const fs::path& arq, const std::string& escala) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl(VOO_FILHO, VOO_FILHO, arq.c_str(), escala.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

std::string ler_tudo(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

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
  const fs::path pasta = fs::temp_directory_path() / ("darevuze-queda-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  const fs::path arq = pasta / "voo_em_andamento.json";
  int com_registro = 0;

  for (int rodada = 0; rodada < RODADAS; ++rodada) {
    const int atraso = atraso_ms(gerador);
    SCOPED_TRACE("rodada " + std::to_string(rodada) + ", morte aos " + std::to_string(atraso) +
                 " ms");
    fs::remove(arq);
    auto [pid, fd] = lancar(arq, escala);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the child ended by itself: " << estado;
    const auto vistos = salvos(ler_tudo(fd));

    if (!fs::exists(arq)) {
      EXPECT_TRUE(vistos.empty()) << "a reported save left no file";
      continue;
    }
    ++com_registro;
    std::ifstream f(arq, std::ios::binary);
    std::stringstream bruto;
    bruto << f.rdbuf();
    Json reg;
    ASSERT_NO_THROW(reg = Json::parse(bruto.str())) << bruto.str().substr(0, 200);
    ASSERT_TRUE(reg.is_object());
    for (const char* k : {"versao", "url", "info", "rastreador", "enviados_pos", "enviados_ev",
                          "salvo_em"})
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
  // The random instants must have caught the flight after its first save.
  EXPECT_GE(com_registro, RODADAS / 2);
  fs::remove_all(pasta);
}

}  // namespace
}  // namespace darevuze::voo::teste
