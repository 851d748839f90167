// Child of the logbook's crash test: flies the test flight (with its injected
// gaps and drop) on a clock `escala` times faster than real time, with the
// resume file and the logbook given, and prints
//   "inicio <clock> <monotonic ns>"  once: the flight's clock and the machine's
//                                    monotonic clock, read together;
//   "<clock> <dt>"                   for each step, once the logbook has it.
// It runs until it is killed.
//
// usage: diario_filho <resume file> <logbook> <escala>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apoio_diario.h"
#include "diario/diario.h"

using namespace darevuze;

namespace {

// Hands everything to the logbook and tells the test each step it handed.
class DiarioContado final : public voo::DiarioVoo {
 public:
  explicit DiarioContado(std::shared_ptr<voo::DiarioVoo> d) : d_(std::move(d)) {}
  void comecou(voo::InicioDiario i) override { d_->comecou(std::move(i)); }
  void passo(const voo::ChaveDiario& c, voo::PassoDiario p) override {
    const double agora = p.agora, dt = p.dt;
    d_->passo(c, std::move(p));
    std::printf("%.17g %.17g\n", agora, dt);
    std::fflush(stdout);
  }
  void relatorio(const voo::ChaveDiario& c, Json r, double agora) override {
    d_->relatorio(c, std::move(r), agora);
  }
  void resposta(const voo::ChaveDiario& c, Json r) override { d_->resposta(c, std::move(r)); }
  void cancelado(const voo::ChaveDiario& c) override { d_->cancelado(c); }
  void nao_enviado(const voo::ChaveDiario& c) override { d_->nao_enviado(c); }

 private:
  std::shared_ptr<voo::DiarioVoo> d_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <resume file> <logbook> <escala>\n", argv[0]);
    return 2;
  }
  static const RelogioAcelerado relogio(std::atof(argv[3]));
  const double agora = relogio.agora();
  const auto mono = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("inicio %.17g %lld\n", agora,
              static_cast<long long>(std::chrono::nanoseconds(mono).count()));
  std::fflush(stdout);

  auto diario = std::make_shared<DiarioContado>(std::make_shared<diario::Diario>(argv[2]));
  voo::InicioDiario inicio;
  inicio.piloto = "ZIV001";
  inicio.tipo = "A20N";
  // Nothing listens on port 9: uploads fail at once and are retried.
  auto w = std::make_shared<voo::Voo>(
      site::Site("http://127.0.0.1:9", "", 1.0), diario::teste::info_teste(),
      std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4356, -46.4731},
                                           fontes::Coord{-22.8099, -43.2505}, 24000, 240, true,
                                           relogio),
      std::make_shared<voo::FilaMensagens>(), std::nullopt, relogio, argv[1], diario, inicio);
  w->run();
  return 0;
}
