#pragma once

// The current weather of the booked leg's airports, straight from the public
// METAR service: no key goes there, only the User-Agent.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace darevuze::site {

inline constexpr double METAR_TIMEOUT_S = 20.0;

// The query of the codes: joined by "," and percent-encoded as one text, with
// letters, digits and "_.-~/" kept ("SBGR,SBKP" -> "SBGR%2CSBKP"). Empty codes are
// left out; a code given twice is asked for twice. Pure; any thread.
std::string ids_metar(const std::vector<std::string>& codigos);

// The reports by ICAO code ("icaoId"; a later report replaces an earlier one with
// the same code). Nothing is asked when every code is empty; an empty body is an
// empty list. Every failure is a std::runtime_error whose message is the
// transport's or the JSON reader's own (never ErroSite, so no HTTP status).
// Blocks; any thread but the window's. `base` is METAR_URL() taken by the caller.
std::map<std::string, Json> metar(const std::vector<std::string>& codigos, std::string_view base,
                                  double timeout_s = METAR_TIMEOUT_S);

// The reports of a reply body, by ICAO code, as metar() returns them; the same
// std::runtime_error for a body that is not a list of reports. Pure; any thread.
std::map<std::string, Json> ler_metar(std::string_view corpo);

}  // namespace darevuze::site
