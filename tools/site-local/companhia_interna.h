/*
 * Turns untyped JSON and path text into checked C++ values, or ends the request by throwing
 * ErroPedido with a status and a message for the user. The body readers go through campo, which
 * treats a missing key and a JSON null alike; the required readers then refuse with 400, while the
 * optional ones return an empty optional. None of the readers uses the database or the lock, so
 * callers can check a whole body before taking either.
 */
#pragma once

// What the files of Companhia share: the timetable row and career records, and
// the reading of request bodies and paths. Only companhia*.cpp include it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "tools/site-local/companhia.h"
#include "tools/site-local/erro_pedido.h"

namespace darevuze::site_local {

// id is what reservas.horario_id points to. iniciar_voo copies partida_utc into the flight as its
// planned departure, which the punctuality figures later parse.
struct Companhia::Linha : LinhaHorario {
  std::int64_t id = 0;
  std::string partida_utc, chegada_utc;
};

// patente is an index into PATENTES, and tipos lists the aircraft types that reservar_lote lets
// the pilot book.
struct Companhia::Carreira {
  std::string nome, codigo;
  double horas = 0;
  std::int64_t aprovados = 0;
  std::size_t patente = 0;
  std::vector<std::string> tipos;
  std::optional<std::string> simbrief;
};

// --- Reading request bodies -------------------------------------------------

[[noreturn]] inline void recusar(int status, const std::string& msg) {
  throw ErroPedido(status, msg);
}

inline const Json& objeto(const Json& corpo) {
  if (!corpo.is_object()) recusar(400, "O corpo do pedido deve ser um objeto JSON.");
  return corpo;
}

// The pointer leads into `o` itself, so it is good only while that object lives unchanged.
inline const Json* campo(const Json& o, const char* nome) {
  auto it = o.find(nome);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] inline void campo_invalido(const char* nome) {
  recusar(400, std::string("Campo \"") + nome + "\" inválido.");
}

inline std::string texto_obrigatorio(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  if (!v->is_string()) campo_invalido(nome);
  return v->get<std::string>();
}

inline std::optional<std::string> texto_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (!v->is_string()) campo_invalido(nome);
  return v->get<std::string>();
}

inline std::optional<double> numero_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (!v->is_number()) campo_invalido(nome);
  double x = v->get<double>();
  if (!std::isfinite(x)) campo_invalido(nome);
  return x;
}

// The 15-digit cap keeps std::stoll from overflowing 64 bits. Signs, spaces and empty text fail
// too.
inline bool so_digitos(std::string_view s) {
  return !s.empty() && s.size() <= 15 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whole numbers also come as their text (ids travel as text in paths).
inline std::optional<std::int64_t> inteiro_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (auto n = inteiro_json(*v)) return *n;
  // "12" gives 12, while "-3" is refused even though a negative JSON number may pass above.
  if (v->is_string() && so_digitos(v->get<std::string>())) return std::stoll(v->get<std::string>());
  campo_invalido(nome);
}

inline std::int64_t inteiro_obrigatorio(const Json& o, const char* nome) {
  auto v = inteiro_opcional(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  return *v;
}

// An empty array is accepted; a caller that needs items must check for itself.
inline const Json& lista_obrigatoria(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  if (!v->is_array()) campo_invalido(nome);
  return *v;
}

// An id from the path; anything but digits names nothing here.
inline std::int64_t id_caminho(std::string_view s, const std::string& nao_achou) {
  if (!so_digitos(s)) recusar(404, nao_achou);
  return std::stoll(std::string(s));
}

// At most 40 bytes, never ending inside a UTF-8 character.
inline std::string recorte(std::string_view s) {
  if (s.size() <= 40) return std::string(s);
  // s[40] is the first byte dropped. If it continues a character that began at byte 39, n steps
  // back to 39 and the whole character goes.
  std::size_t n = 40;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

inline std::string maiusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

inline Json opcional(const std::optional<std::string>& s) {
  return s ? Json(*s) : Json(nullptr);
}

}  // namespace darevuze::site_local
