#pragma once

// Display tables and text formatters of the window. Pure: any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace darevuze::ui {

using Par = std::pair<std::string_view, std::string_view>;

inline constexpr std::array<Par, 4> TIPOS{{
    {"C408", "Cessna 408"},
    {"AT76", "ATR 72-600"},
    {"A20N", "Airbus A320neo"},
    {"B38M", "Boeing 737 MAX 8"},
}};

inline constexpr std::array<Par, 4> SITUACAO{{
    {"livre", "Livre"},
    {"reservado", "Reservado por você"},
    {"voado", "Voado por você"},
    {"encerrado", "Reservas encerradas"},
}};

inline constexpr std::array<Par, 3> STATUS{{
    {"aprovado", "Aprovado"},
    {"pendente", "Em análise"},
    {"reprovado", "Reprovado"},
}};

// Departures whose local "%H:%M" sorts before this are night departures.
inline constexpr std::string_view MADRUGADA = "05:00";

inline constexpr std::array<std::string_view, 12> MESES{"jan", "fev", "mar", "abr", "mai", "jun",
                                                        "jul", "ago", "set", "out", "nov", "dez"};

// The label of a code, or nullopt when the table lacks it.
template <std::size_t N>
constexpr std::optional<std::string_view> procurar(const std::array<Par, N>& tabela,
                                                   std::string_view codigo) {
  for (const auto& [c, r] : tabela)
    if (c == codigo) return r;
  return std::nullopt;
}

// The label of a code; a code missing from the table is shown as itself.
template <std::size_t N>
std::string rotulo(const std::array<Par, N>& tabela, std::string_view codigo) {
  return std::string(procurar(tabela, codigo).value_or(codigo));
}

// Minutes as "{h}h{mm}"; absent is 0, a fraction is cut toward zero, no wrap into days.
std::string hm(std::optional<double> minutos);

// Whole number (halves to even) with "." between groups of three; absent is "0".
std::string milhar(std::optional<double> n);

// "%Y-%m-%d" -> "dd/mm"; absent or empty -> "/".
std::string dia_mes(std::optional<std::string_view> data);

// A flight's date, the one way every page and the logbook write it:
// "%Y-%m-%d" (and anything after it, a time) -> "dd/mm/aaaa". Absent or empty is
// "—"; a text in another pattern is shown as sent.
std::string data_completa(std::optional<std::string_view> data);

// A value as the site sent it (base/json.h).
using darevuze::texto_enviado;

// A field of an object as the site sent it; null when absent (or not an object).
const Json& campo(const Json& objeto, std::string_view chave);

// The same with "," as decimal mark.
std::string texto_virgula(const Json& v);

// Characters 12 to 16 of a UTC time "%Y-%m-%d %H:%M:%S": its hour and minute
// (fewer when the text is shorter).
std::string hora_utc(std::string_view utc);

// One rule for every time on screen: each carries its zone. Brasília times (the
// timetable's) end in " BRT", UTC times (what the program records) in "Z".
// An empty time (or a dash) stays as it is: no zone without a time.
std::string hora_brasilia(std::string_view hhmm);
std::string hora_z(std::string_view hhmm);

// Hours as a duration, "{h}h{mm}" as hm writes minutes; absent is "0h00".
std::string horas_hm(std::optional<double> horas);

// "1 reserva", "2 reservas": the count, a blank and the word for that count.
std::string contagem(long long n, std::string_view singular, std::string_view plural);

// An aircraft's name: the site's model, else the type's name in TIPOS, else the
// ICAO type itself; empty when all three are missing.
std::string nome_aviao(std::optional<std::string_view> modelo,
                       std::optional<std::string_view> icao_tipo);

// The first n code points of a UTF-8 text.
std::string cortar(std::string_view utf8, std::size_t n);

}  // namespace darevuze::ui
