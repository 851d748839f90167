#include "ui/kit/formatos.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace darevuze::ui {

std::string hm(std::optional<double> minutos) {
  double m = minutos.value_or(0);
  if (!std::isfinite(m)) m = 0;
  const long long total = static_cast<long long>(std::trunc(m));
  // Floor division, so a negative count keeps minutes in 0..59.
  long long h = total / 60, r = total % 60;
  // C++ division truncates toward zero, so -5 minutes gives h 0 and r -5, corrected here to -1 and
  // 55: "-1h55".
  if (r < 0) {
    r += 60;
    h -= 1;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lldh%02lld", h, r);
  return buf;
}

std::string milhar(std::optional<double> n) {
  double v = n.value_or(0);
  if (!std::isfinite(v)) v = 0;
  v = std::nearbyint(v);
  if (v == 0) return "0";  // also -0.4 -> "0", never "-0"
  // Room for the largest double, which has 309 digits before the decimal point.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(v));
  const std::string digitos = buf;
  std::string out = v < 0 ? "-" : "";
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    // A dot goes in wherever the digits left are a multiple of three: 1234567 gets one with 6 left
    // and one with 3 left, "1.234.567".
    if (i > 0 && (digitos.size() - i) % 3 == 0) out += '.';
    out += digitos[i];
  }
  return out;
}

std::string dia_mes(std::optional<std::string_view> data) {
  std::string_view d = data.value_or("");
  if (d.empty()) d = "--";
  std::vector<std::string_view> partes;
  std::size_t ini = 0;
  // Runs one step past the end so that the last part is stored too.
  for (std::size_t i = 0; i <= d.size(); ++i) {
    if (i == d.size() || d[i] == '-') {
      partes.push_back(d.substr(ini, i - ini));
      ini = i + 1;
    }
  }
  std::string out;
  // Walks backwards and stops before part 0, the year: "2025-03-07" gives "07/03". The "--" used
  // for an empty date splits into three empty parts, leaving just "/".
  for (std::size_t i = partes.size(); i-- > 1;) {
    out += partes[i];
    if (i > 1) out += '/';
  }
  return out;
}

std::string data_completa(std::optional<std::string_view> data) {
  const std::string_view d = data.value_or("");
  if (d.empty()) return "—";
  const auto digitos = [&](std::size_t i, std::size_t n) {
    for (std::size_t k = i; k < i + n; ++k)
      if (d[k] < '0' || d[k] > '9') return false;
    return true;
  };
  // The length test must come first, as the indexing after it relies on ten characters being
  // there.
  if (d.size() < 10 || d[4] != '-' || d[7] != '-' || !digitos(0, 4) || !digitos(5, 2) ||
      !digitos(8, 2))
    return std::string(d);
  return std::string(d.substr(8, 2)) + "/" + std::string(d.substr(5, 2)) + "/" +
         std::string(d.substr(0, 4));
}

const Json& campo(const Json& objeto, std::string_view chave) {
  // Static, so the returned reference stays valid; any other result points into `objeto` and lives
  // no longer than it.
  static const Json nulo;
  if (!objeto.is_object()) return nulo;
  const auto it = objeto.find(chave);
  return it == objeto.end() ? nulo : *it;
}

std::string texto_virgula(const Json& v) {
  std::string s = texto_enviado(v);
  // Only floating-point values are changed; a dot inside a string stays.
  if (v.is_number_float())
    for (char& c : s)
      if (c == '.') c = ',';
  return s;
}

std::string hora_utc(std::string_view utc) {
  // The length test also keeps substr() from throwing on a short text.
  return utc.size() > 11 ? std::string(utc.substr(11, 5)) : std::string();
}

std::string hora_brasilia(std::string_view hhmm) {
  // A missing time shown as a dash takes no zone either.
  if (hhmm.empty() || hhmm == "—") return std::string(hhmm);
  return std::string(hhmm) + " BRT";
}

std::string hora_z(std::string_view hhmm) {
  return hhmm.empty() ? std::string() : std::string(hhmm) + "Z";
}

std::string horas_hm(std::optional<double> horas) {
  double h = horas.value_or(0);
  if (!std::isfinite(h)) h = 0;
  // Rounded to the minute, so that 17.2 h reads 17h12 and not 17h11.
  return hm(std::nearbyint(h * 60));
}

std::string contagem(long long n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 || n == -1 ? singular : plural);
}

std::string nome_aviao(std::optional<std::string_view> modelo,
                       std::optional<std::string_view> icao_tipo) {
  if (modelo && !modelo->empty()) return std::string(*modelo);
  if (!icao_tipo || icao_tipo->empty()) return {};
  return rotulo(TIPOS, *icao_tipo);
}

std::string cortar(std::string_view utf8, std::size_t n) {
  std::size_t i = 0, contados = 0;
  while (i < utf8.size() && contados < n) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the sequence: "São" cut to 2 takes 1 + 2 bytes, "Sã". A
    // byte that cannot lead counts as one character.
    std::size_t tam = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 1;
    i += tam;
    ++contados;
  }
  // A sequence broken off at the end of the text can push i past it, hence the min.
  return std::string(utf8.substr(0, std::min(i, utf8.size())));
}

}  // namespace darevuze::ui
