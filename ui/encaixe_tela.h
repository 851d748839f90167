#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace darevuze::ui {

// Where a top-level window goes in the free area of its screen (the screen
// without the taskbar), frame included.
struct Encaixe {
  QRect geometria;  // the contents, without the frame
  QSize minimo;
};

// `atual` is the window's contents and `moldura` what the window manager adds
// around them. The size and the minimum stay where they fit; where they do not,
// both shrink to the free area. A window that sticks out is moved in: centred
// when `centrar`, else by the shortest way. Any thread.
Encaixe encaixar(const QRect& livre, const QMargins& moldura, const QRect& atual,
                 const QSize& minimo, bool centrar);

// Keeps the top-level window `janela` inside the free area of its screen, with
// `minimo` as its minimum where that fits: on its first show (centred when it
// does not fit where it is), and again when it moves to another screen or that
// screen's free area changes. Sets the minimum at once; without one (an invalid
// size) the window keeps its layout's. Window thread only.
void manter_na_tela(QWidget* janela, QSize minimo = {});

}  // namespace darevuze::ui
