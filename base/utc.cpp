/*
 * Parses a fixed-width UTC timestamp into seconds since the Unix epoch: the shape is checked
 * first, then the ranges, and a failure of either gives nullopt.
 */
#include "base/utc.h"

#include <chrono>

namespace darevuze {

std::optional<double> ler_utc(std::string_view texto) {
  using namespace std::chrono;
  // Exactly "AAAA-MM-DD HH:MM:SS".
  constexpr std::string_view MOLDE = "dddd-dd-dd dd:dd:dd";
  if (texto.size() != MOLDE.size()) return std::nullopt;
  for (std::size_t i = 0; i < MOLDE.size(); ++i) {
    bool digito = texto[i] >= '0' && texto[i] <= '9';
    if (MOLDE[i] == 'd' ? !digito : texto[i] != MOLDE[i]) return std::nullopt;
  }
  // Needs no checks of its own: the loop above has proved every position read here to be a digit.
  auto num = [&](std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) v = v * 10 + (texto[i] - '0');
    return v;
  };
  const year_month_day ymd{year{num(0, 4)}, month{static_cast<unsigned>(num(5, 2))},
                           day{static_cast<unsigned>(num(8, 2))}};
  const int h = num(11, 2), m = num(14, 2), s = num(17, 2);
  // ok() knows month lengths and leap years, so 2023-02-29 is refused; a leap second, 60, is
  // refused too.
  if (!ymd.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
  const auto tempo = sys_days{ymd} + hours{h} + minutes{m} + seconds{s};
  return static_cast<double>(tempo.time_since_epoch().count());
}

}  // namespace darevuze
