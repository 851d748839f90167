// Child of the crash test: flies the test flight (with its injected gap and
// drop) on a clock that runs `escala` times faster than real time, saving to the
// given file, and prints one line per completed save:
//   "<salvo_em> <positions> <events>"
// It runs until it is killed.
//
// usage: voo_filho <resume file> <escala>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "flight/voo.h"

using namespace darevuze;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <resume file> <escala>\n", argv[0]);
    return 2;
  }
  static const RelogioAcelerado relogio(std::atof(argv[2]));
  // Nothing listens on port 9: uploads fail at once and are retried.
  auto voo = std::make_shared<voo::Voo>(
      site::Site("http://127.0.0.1:9", "", 1.0), Json{{"voo_id", 7}, {"numero", "RZV7"}},
      std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5}, fontes::Coord{-22.9, -43.2},
                                           24000, 240, true, relogio),
      std::make_shared<voo::FilaMensagens>(), std::nullopt, relogio, argv[1]);
  voo->ao_salvar = [](const Json& reg) {
    std::printf("%.17g %zu %zu\n", reg["salvo_em"].get<double>(),
                reg["rastreador"]["posicoes"].size(), reg["rastreador"]["eventos"].size());
    std::fflush(stdout);
  };
  voo->run();
  return 0;
}
