/*
 * Converts between epoch seconds, calendar days and fixed-width text, for Brasília local time and
 * for UTC. Local conversions add the fixed offset to the epoch before splitting it into day and
 * time, and epoch_local subtracts it again. The readers accept just the exact layout the writers
 * produce and return nullopt for the rest, so text can make the round trip without loss of whole
 * seconds. Nothing here holds state.
 */
#include "tools/site-local/tempo_local.h"

#include <cmath>
#include <cstdio>

namespace darevuze::site_local {

using namespace std::chrono;

namespace {

// Whole seconds, rounded down, so that 23:59:59.7 stays on its day.
long long segundos(double epoch) {
  return static_cast<long long>(std::floor(epoch));
}

// Leaves out untouched on failure; signs and spaces are refused because each character must be a
// digit.
bool ler_num(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

Dia dia_brasilia(double epoch) {
  // The offset goes in before the floor: 01:30 UTC on 10 May is 22:30 on 9 May in Brasília, so the
  // day is 9 May.
  return floor<days>(sys_seconds(seconds(segundos(epoch) + FUSO_BRASILIA_MIN * 60LL)));
}

std::string texto_data(Dia d) {
  year_month_day ymd(d);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return b;
}

std::optional<Dia> ler_data(std::string_view s) {
  int a, m, d;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !ler_num(s, 0, 4, a) ||
      !ler_num(s, 5, 2, m) || !ler_num(s, 8, 2, d))
    return std::nullopt;
  year_month_day ymd{year(a), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  // Digits alone do not make a date: 2023-02-30 parses but is refused here.
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

double epoch_local(Dia d, int minutos) {
  // Subtracting the negative offset adds three hours: minute 1500 of day d is 01:00 local on the
  // next day, 04:00 UTC.
  auto t = d + minutes(minutos) - minutes(FUSO_BRASILIA_MIN);
  return static_cast<double>(duration_cast<seconds>(t.time_since_epoch()).count());
}

std::string hhmm(int minutos) {
  // The second modulo brings negatives into range: -30 gives 1410, printed as 23:30.
  int m = ((minutos % 1440) + 1440) % 1440;
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", m / 60, m % 60);
  return b;
}

std::string hhmm_brasilia(double epoch) {
  sys_seconds t{seconds(segundos(epoch) + FUSO_BRASILIA_MIN * 60LL)};
  auto m = duration_cast<minutes>(t - floor<days>(t)).count();
  return hhmm(static_cast<int>(m));
}

std::string utc_texto(double epoch) {
  sys_seconds t{seconds(segundos(epoch))};
  auto d = floor<days>(t);
  hh_mm_ss hms(t - d);
  char b[32];
  std::snprintf(b, sizeof b, "%s %02d:%02d:%02d", texto_data(d).c_str(),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return b;
}

std::optional<double> ler_utc_texto(std::string_view s) {
  if (s.size() != 19 || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
  auto d = ler_data(s.substr(0, 10));
  int h, m, seg;
  if (!d || !ler_num(s, 11, 2, h) || !ler_num(s, 14, 2, m) || !ler_num(s, 17, 2, seg) || h > 23 ||
      m > 59 || seg > 59)
    return std::nullopt;
  auto t = *d + hours(h) + minutes(m) + seconds(seg);
  return static_cast<double>(t.time_since_epoch().count());
}

}  // namespace darevuze::site_local
