#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace darevuze {

// Objects written to files and to the site keep the key order of their tables.
using Json = nlohmann::ordered_json;

// Every file and message of the program escapes non-ASCII characters.
inline std::string json_texto(const Json& j, int indent = -1) {
  return j.dump(indent, ' ', true);
}

// A whole number held by a JSON value: an integer, or a number written with a
// zero fraction (30.0). nullopt for any other value, a fraction or a number
// outside long long. Any thread.
inline std::optional<long long> inteiro_json(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return static_cast<long long>(u);
  }
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
      return static_cast<long long>(d);
  }
  return std::nullopt;
}

// A value, or null when absent. Any thread.
template <typename T>
Json json_ou_nulo(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A value as the site sent it, for showing: integers without decimals, fractions
// in their shortest round-trip form with at least one decimal (50.0 -> "50.0",
// 12.50 -> "12.5"); a text is its content; any other value its JSON text. Any thread.
std::string texto_enviado(const Json& v);

// A field of an object as text (texto_enviado); missing, null, or not an
// object at all is the empty text. Any thread.
std::string texto_campo(const Json& objeto, const char* chave);

}  // namespace darevuze
