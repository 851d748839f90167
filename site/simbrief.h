#pragma once

// The SimBrief dispatch page, prefilled with a booked leg. The plan itself comes
// back through the airline site with the briefing, never from here.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/enderecos.h"
#include "site/mensagens.h"

namespace darevuze::site {

inline constexpr std::array<std::string_view, 12> MESES_SB{
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

inline constexpr std::string_view OBS_DESPACHO =
    "RAZURAD LINHAS AEREAS - DESPACHO OPERACIONAL ZAV OCC RECIFE";

// The dispatch page's keys and values, in the page's order. Throws
// std::runtime_error with a Portuguese message when "partida_utc" does not follow
// "%Y-%m-%d %H:%M:%S" or the aircraft type is missing. Pure; any thread.
std::vector<std::pair<std::string, std::string>> campos_simbrief(const Reserva& r);

// The pairs in the form encoding of web forms ("+" for a blank).
std::string consulta_formulario(const std::vector<std::pair<std::string, std::string>>& campos);

// `base` + "/options/custom?" + the encoded query. Throws as campos_simbrief.
std::string endereco_simbrief(const Reserva& r, std::string_view base = SIMBRIEF_URL);

}  // namespace darevuze::site
