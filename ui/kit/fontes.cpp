/*
 * Assembles the window's fonts through one helper, which takes the faces in order of preference.
 * Qt uses the first family it finds installed, and the style hint guides its choice when none is.
 */
#include "ui/kit/fontes.h"

#include <QStringList>

namespace darevuze::ui {

namespace {

QFont montar(const QStringList& faces, QFont::StyleHint dica, int pontos, bool negrito,
             bool italico) {
  QFont f;
  f.setFamilies(faces);
  f.setStyleHint(dica);
  f.setPointSize(pontos);
  f.setBold(negrito);
  f.setItalic(italico);
  return f;
}

}  // namespace

QFont fonte_f(int pontos, bool negrito) {
  return montar({"Segoe UI", "DejaVu Sans", "Noto Sans"}, QFont::SansSerif, pontos, negrito, false);
}

// The two true arguments are bold and italic.
QFont fonte_georgia(int pontos) {
  return montar({"Georgia", "DejaVu Serif", "Noto Serif"}, QFont::Serif, pontos, true, true);
}

QFont fonte_consolas(int pontos, bool negrito) {
  return montar({"Consolas", "DejaVu Sans Mono", "Noto Sans Mono"}, QFont::Monospace, pontos,
                negrito, false);
}

}  // namespace darevuze::ui
