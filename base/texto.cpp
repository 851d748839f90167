#include "base/texto.h"

namespace darevuze {

namespace {
// The C locale's blanks, fixed here so the window's locale cannot change them.
constexpr std::string_view BRANCOS = " \t\n\v\f\r";
}  // namespace

std::string aparar(std::string_view s) {
  const auto ini = s.find_first_not_of(BRANCOS);
  if (ini == std::string_view::npos) return {};
  const auto fim = s.find_last_not_of(BRANCOS);
  return std::string(s.substr(ini, fim - ini + 1));
}

}  // namespace darevuze
