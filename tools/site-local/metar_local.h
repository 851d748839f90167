#pragma once

#include <string_view>

#include "base/json.h"

namespace darevuze::site_local {

// Canned reports in the weather service's JSON shape for the seeded airports
// named in `ids` (codes joined by ","), in the order asked; unknown codes are
// left out. `agora` (epoch seconds) dates the reports to the last hour.
Json metar_local(std::string_view ids, double agora);

}  // namespace darevuze::site_local
