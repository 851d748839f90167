#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "sources/fontes.h"
#include "tracker/rastreador.h"

namespace darevuze::replay {

// Bad arguments or input; the message is one line, naming the line when there is one.
struct ErroReplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Opcoes {
  // Replay of sample lines. A file whose first line is a header (an object with
  // "darevuze_replay") brings its own start and interval; these options, when
  // given, win over it.
  std::string inicio = "2025-01-01 12:00:00";
  double intervalo = 30;
  bool inicio_dado = false;
  bool intervalo_dado = false;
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
//
// The first line may be a header: {"darevuze_replay": 1, "inicio_s" (or
// "inicio" as UTC text), "intervalo", and, optional, "fim_s" and "comentario"}:
// the clock starts at the start, the tracker takes the interval, and the report
// is built at "fim_s" with the comment. A sample line may carry "agora",
// seconds since the epoch: the clock the tracker reads for it, which may stray
// from the sum of the steps (a reconnect, a wall clock that stepped).
class Reproducao {
 public:
  // `fixos`: the start and interval were given and a header does not change them.
  Reproducao(double inicio_epoch_s, double intervalo, bool inicio_fixo = false,
             bool intervalo_fixo = false);
  Reproducao(const Reproducao&) = delete;
  Reproducao& operator=(const Reproducao&) = delete;

  // One input line. Blank lines, null and {"falha": …} are skipped and move no
  // clock. Throws ErroReplay naming `numero` on bad input.
  void linha(std::string_view texto, long long numero);
  // Every line of `entrada`, numbered from 1, then the clock to the header's
  // "fim_s" when it has one.
  void ler_tudo(std::istream& entrada);

  // {"estado", "nota_prevista", "minutos", "combustivel_usado", "pirep"} at the
  // current virtual time; the report carries the header's comment.
  Json resultado() const;

  const rastreio::Rastreador& rastreador() const { return r_; }
  const RelogioVirtual& relogio() const { return relogio_; }

 private:
  void _cabecalho(const Json& j, long long numero);

  RelogioVirtual relogio_;
  rastreio::Rastreador r_;
  bool inicio_fixo_, intervalo_fixo_;
  bool primeira_ = true;  // no line but blank ones yet
  std::optional<double> fim_;
  std::string comentario_;
};

// The test flight's readings, one JSON line per second from 0 to duration + 30.
void escrever_voo_teste(const Opcoes& op, std::ostream& saida);

// The whole tool: 0 on success, 2 on bad arguments or input (one line on `erro`).
int principal(const std::vector<std::string>& args, std::istream& entrada, std::ostream& saida,
              std::ostream& erro);

}  // namespace darevuze::replay
