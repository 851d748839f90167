#pragma once

#include <string>

#include "base/json.h"

namespace darevuze::site_local {

struct PedidoPlano {
  std::string origem, destino, icao_tipo;
  unsigned semente = 0;  // varies load and route names between plans
};

// A believable flight plan in the shape the site hands over with a briefing
// (weights in kilograms). Both airports must be seeded ones and the type known.
Json plano_simbrief(const PedidoPlano& p);

}  // namespace darevuze::site_local
