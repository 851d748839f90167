#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace darevuze::site_local {

// Brasília time is UTC-3 all year.
inline constexpr int FUSO_BRASILIA_MIN = -180;

using Dia = std::chrono::sys_days;

// The Brasília calendar day at the epoch instant.
Dia dia_brasilia(double epoch);
// "%Y-%m-%d".
std::string texto_data(Dia d);
// Strict "%Y-%m-%d" of a real date; nullopt otherwise.
std::optional<Dia> ler_data(std::string_view s);
// Epoch of local Brasília time `minutos` after midnight of day d (may pass 1440).
double epoch_local(Dia d, int minutos);
// "%H:%M" of a count of minutes after midnight, wrapped to one day.
std::string hhmm(int minutos);
// "%H:%M" Brasília time of the epoch instant.
std::string hhmm_brasilia(double epoch);
// "%Y-%m-%d %H:%M:%S" UTC.
std::string utc_texto(double epoch);
// Reads utc_texto back; nullopt when malformed.
std::optional<double> ler_utc_texto(std::string_view s);

}  // namespace darevuze::site_local
