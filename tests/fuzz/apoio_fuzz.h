#pragma once

// Small helpers shared by the fuzz targets.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace darevuze::fuzz {

// A broken property is a fault like a crash: say which and stop, so libFuzzer
// keeps the input and the replay test fails.
[[noreturn]] inline void falha(std::string_view o_que) {
  std::fprintf(stderr, "propriedade violada: %.*s\n", static_cast<int>(o_que.size()), o_que.data());
  std::abort();
}

inline void exigir(bool ok, std::string_view o_que) {
  if (!ok) falha(o_que);
}

// Whether the last input got past the outer reading into the code the target
// is there for (a record read, a reply answered). The replay of the seeds
// requires it of each one, so that a change of format cannot quietly leave
// them all at the door. The replay clears it before each input.
inline bool& aceita() {
  static bool sim = false;
  return sim;
}
inline void marcar_aceita() {
  aceita() = true;
}

}  // namespace darevuze::fuzz
