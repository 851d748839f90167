#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sources/fontes.h"
#include "base/json.h"
#include "tracker/rastreador.h"
#include "base/relogio.h"

namespace darevuze::replay {

// Bad arguments or input; the message is one line, naming the line when there is one.
struct ErroReplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Opcoes {
  // Replay of sample lines.
  std::string inicio = "2025-01-01 12:00:00";
  double intervalo = 30;
  std::optional<std::string> arquivo;  // standard input when absent or "-"
  // Test flight readings instead.
  bool voo_teste = false;
  fontes::Coord origem{0, 0};
  fontes::Coord destino{0, 0};
  bool falhas = false;
  double duracao = 240;
};

// Throws ErroReplay on an unknown option or a malformed value.
Opcoes ler_argumentos(const std::vector<std::string>& args);

// One tracker fed by sample lines on a virtual UTC clock. Not copyable: the
// tracker keeps a pointer to the clock.
class Reproducao {
 public:
  Reproducao(double inicio_epoch_s, double intervalo);
  Reproducao(const Reproducao&) = delete;
  Reproducao& operator=(const Reproducao&) = delete;

  // One input line. Blank lines, null and {"falha": …} are skipped and move no
  // clock. Throws ErroReplay naming `numero` on bad input.
  void linha(std::string_view texto, long long numero);
  // Every line of `entrada`, numbered from 1.
  void ler_tudo(std::istream& entrada);

  // {"estado", "nota_prevista", "minutos", "combustivel_usado", "pirep"} at the current virtual time.
  Json resultado() const;

  const rastreio::Rastreador& rastreador() const { return r_; }
  const RelogioVirtual& relogio() const { return relogio_; }

 private:
  RelogioVirtual relogio_;
  rastreio::Rastreador r_;
};

// The test flight's readings, one JSON line per second from 0 to duration + 30.
void escrever_voo_teste(const Opcoes& op, std::ostream& saida);

// The whole tool: 0 on success, 2 on bad arguments or input (one line on `erro`).
int principal(const std::vector<std::string>& args, std::istream& entrada, std::ostream& saida,
              std::ostream& erro);

}  // namespace darevuze::replay
