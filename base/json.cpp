/*
 * Turns JSON values into text for showing; the field lookup hands what it finds to the value
 * formatter.
 */
#include "base/json.h"

#include <charconv>
#include <cmath>

namespace darevuze {

std::string texto_enviado(const Json& v) {
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return v.dump();
    // Fixed notation of the longest doubles, near 1e-308, takes under 340 characters.
    char buf[400];
    auto [fim, erro] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (erro != std::errc{}) return v.dump();
    std::string s(buf, fim);
    // to_chars writes 50.0 as "50"; the suffix keeps it apart from the integer.
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

std::string texto_campo(const Json& objeto, const char* chave) {
  if (!objeto.is_object()) return "";
  const auto it = objeto.find(chave);
  if (it == objeto.end() || it->is_null()) return "";
  return texto_enviado(*it);
}

}  // namespace darevuze
