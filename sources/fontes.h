#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/relogio.h"
#include "tracker/amostra.h"

namespace darevuze::fontes {

using rastreio::Amostra;

// A failed read or connect; the message is Portuguese, for the pilot's log.
struct ErroFonte : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A connect that failed because the simulator's interface itself is missing or
// unusable here (no SimConnect.dll beside the program, one that does not load):
// an installation fault for the pilot to mend, not a simulator that is closed.
// The message names where the program looked.
struct ErroInstalacao : ErroFonte {
  using ErroFonte::ErroFonte;
};

// What the flight worker reads. Used by one thread only: its worker's.
class Fonte {
 public:
  virtual ~Fonte() = default;
  virtual void conectar() = 0;
  // A complete sample; nullopt for an incomplete reading; throws on failure.
  virtual std::optional<Amostra> ler() = 0;
  virtual void desconectar() noexcept = 0;
  virtual std::string nome_sim() const = 0;
  // Lines for the log gathered since the last call (the worker logs them after
  // each read). Each problem is told once.
  virtual std::vector<std::string> avisos() { return {}; }
};

using Coord = std::pair<double, double>;  // (latitude, longitude) in degrees

// Synthetic four-minute flight between two airports.
class FonteTeste final : public Fonte {
 public:
  FonteTeste(Coord origem, Coord destino, double cruzeiro_ft = 24000, double duracao_s = 240,
             bool falhas = false, const Relogio& relogio = relogio_sistema());
  void conectar() override;
  std::optional<Amostra> ler() override;
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "TESTE"; }

  // Reading at t seconds after the start (also used by the replay tool).
  std::optional<Amostra> ler_em(double t) const;

 private:
  Coord origem_, destino_;
  double cruzeiro_ft_, duracao_s_;
  bool falhas_;
  const Relogio* relogio_;
  std::optional<double> inicio_;
};

}  // namespace darevuze::fontes

#include "sources/fonte_msfs.h"
