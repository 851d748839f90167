#pragma once

#include <QFont>

namespace darevuze::ui {

// "Segoe UI" with the platform's sans face as fallback: all ordinary text.
QFont fonte_f(int pontos, bool negrito = false);
// "Georgia" bold italic: the product name.
QFont fonte_georgia(int pontos);
// "Consolas": fixed-width figures and raw texts.
QFont fonte_consolas(int pontos, bool negrito = false);

}  // namespace darevuze::ui
