#pragma once

#include <optional>
#include <string_view>

namespace darevuze {

// Exactly "%Y-%m-%d %H:%M:%S" (UTC, every field in range) as seconds since the
// epoch; nullopt when the text does not follow it. Pure; any thread.
std::optional<double> ler_utc(std::string_view texto);

}  // namespace darevuze
