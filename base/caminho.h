#pragma once

#include <filesystem>
#include <string>

namespace darevuze {

// A path as UTF-8 text, for messages and logs. path::string() would give the
// ANSI code page on Windows with MSVC (and throw for names it cannot hold).
inline std::string utf8(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace darevuze
