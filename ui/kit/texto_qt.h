#pragma once

#include <QString>
#include <QTextDocument>
#include <optional>
#include <string>

namespace darevuze::ui {

// Shown where a figure or a text is missing.
inline constexpr const char* TRACO = "—";

// Our UTF-8 texts as Qt's. Any thread.
inline QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// A tip that shows `t` as typed. A tip reads text that looks like markup as
// HTML: such text goes escaped inside a paragraph that keeps its blanks. Any thread.
inline QString dica_plana(const QString& t) {
  if (!Qt::mightBeRichText(t)) return t;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + t.toHtmlEscaped() +
         QStringLiteral("</p>");
}

// The text, or "—" when absent. Any thread.
inline QString ou_traco(const std::optional<std::string>& s) {
  return s ? q(*s) : QString::fromUtf8(TRACO);
}

}  // namespace darevuze::ui
