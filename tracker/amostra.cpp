/*
 * Converts an aircraft sample to JSON and back. Reading goes through small typed getters that
 * share one failure path, falta(), which throws with the name of the offending key. Required keys
 * must exist with the right type, while the two optional numbers also accept null or absence. Keys
 * outside the known set are ignored.
 */
#include "tracker/amostra.h"

#include <stdexcept>
#include <string>

namespace darevuze::rastreio {

namespace {

// Being noreturn, it lets the getters go on to use the value straight after their check.
[[noreturn]] void falta(const char* chave) {
  throw std::invalid_argument(std::string("chave \"") + chave + "\" ausente ou de tipo errado");
}

// The reference points into j, so j must outlive its use.
const Json& campo(const Json& j, const char* chave) {
  auto it = j.find(chave);
  if (it == j.end()) falta(chave);
  return *it;
}

double numero(const Json& j, const char* chave) {
  const Json& v = campo(j, chave);
  if (!v.is_number()) falta(chave);
  return v.get<double>();
}

bool booleano(const Json& j, const char* chave) {
  const Json& v = campo(j, chave);
  if (!v.is_boolean()) falta(chave);
  return v.get<bool>();
}

std::optional<double> numero_opcional(const Json& j, const char* chave) {
  auto it = j.find(chave);
  // Absent and null both mean no value, but a present value of another type, such as the text
  // "12", is still an error.
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) falta(chave);
  return it->get<double>();
}

}  // namespace

Json para_json(const Amostra& a) {
  return Json{{"lat", a.lat},
              {"lon", a.lon},
              {"alt_ft", a.alt_ft},
              {"agl_ft", a.agl_ft},
              {"ias_kt", a.ias_kt},
              {"gs_kt", a.gs_kt},
              {"proa", a.proa},
              {"vs_fpm", a.vs_fpm},
              {"no_chao", a.no_chao},
              {"motores", a.motores},
              {"freio_estac", a.freio_estac},
              {"luz_pouso", a.luz_pouso},
              {"combustivel_kg", json_ou_nulo(a.combustivel_kg)},
              {"toque_fpm", json_ou_nulo(a.toque_fpm)},
              {"slew", a.slew},
              {"taxa_sim", a.taxa_sim},
              {"pushback", a.pushback}};
}

Amostra amostra_de_json(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("a amostra não é um objeto JSON");
  // Keys are read in this order, so when several are bad the exception names the first of them.
  Amostra a;
  a.lat = numero(j, "lat");
  a.lon = numero(j, "lon");
  a.alt_ft = numero(j, "alt_ft");
  a.agl_ft = numero(j, "agl_ft");
  a.ias_kt = numero(j, "ias_kt");
  a.gs_kt = numero(j, "gs_kt");
  a.proa = numero(j, "proa");
  a.vs_fpm = numero(j, "vs_fpm");
  a.no_chao = booleano(j, "no_chao");
  a.motores = booleano(j, "motores");
  a.freio_estac = booleano(j, "freio_estac");
  a.luz_pouso = booleano(j, "luz_pouso");
  a.combustivel_kg = numero_opcional(j, "combustivel_kg");
  a.toque_fpm = numero_opcional(j, "toque_fpm");
  a.slew = booleano(j, "slew");
  a.taxa_sim = numero(j, "taxa_sim");
  a.pushback = booleano(j, "pushback");
  return a;
}

}  // namespace darevuze::rastreio
