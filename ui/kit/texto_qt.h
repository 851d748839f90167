#pragma once

#include <QString>
#include <optional>
#include <string>

namespace darevuze::ui {

// Shown where a figure or a text is missing.
inline constexpr const char* TRACO = "—";

// Our UTF-8 texts as Qt's. Any thread.
inline QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// The text, or "—" when absent. Any thread.
inline QString ou_traco(const std::optional<std::string>& s) {
  return s ? q(*s) : QString::fromUtf8(TRACO);
}

}  // namespace darevuze::ui
