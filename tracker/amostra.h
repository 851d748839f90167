#pragma once

#include <optional>

#include "base/json.h"

namespace darevuze::rastreio {

// One reading of the aircraft; every field is always present, only the fuel and
// the touchdown rate may lack a value.
struct Amostra {
  double lat = 0;
  double lon = 0;
  double alt_ft = 0;
  double agl_ft = 0;
  double ias_kt = 0;
  double gs_kt = 0;
  double proa = 0;
  double vs_fpm = 0;
  bool no_chao = true;
  bool motores = false;
  bool freio_estac = false;
  bool luz_pouso = false;
  std::optional<double> combustivel_kg;
  std::optional<double> toque_fpm;
  bool slew = false;
  double taxa_sim = 1;
  bool pushback = false;

  bool operator==(const Amostra&) const = default;
};

// JSON form with the seventeen keys in order; a missing value is null.
Json para_json(const Amostra& a);

// Reads the seventeen keys; "combustivel_kg" and "toque_fpm" may be null or
// absent. Throws std::invalid_argument naming the key that is missing or of the
// wrong type.
Amostra amostra_de_json(const Json& j);

}  // namespace darevuze::rastreio
