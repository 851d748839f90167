#pragma once

#include <QObject>
#include <QWidget>

namespace darevuze::ui {

// A window that must stay over the simulator while the main window is minimised:
// a top-level window of its own (a window owned by the main window vanishes with
// it on Windows), above all others, without decorations and without a taskbar
// entry.
inline constexpr Qt::WindowFlags JANELA_SOLTA =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Ties `w`, a window without a parent widget, to the main window `janela`: it is
// deleted with it, and never keeps the program running once `janela` has closed.
// Window thread only.
inline void prender_a_janela(QWidget* w, QWidget* janela) {
  w->setAttribute(Qt::WA_QuitOnClose, false);
  if (janela) QObject::connect(janela, &QObject::destroyed, w, [w] { delete w; });
}

}  // namespace darevuze::ui
