#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace darevuze::ui {

// A figure as a screen reader says it: units in words ("12.345 ft" reads
// "12.345 pés"), a missing figure as "sem valor".
QString texto_falado(const QString& valor);
// "Altitude, 12.345 pés": the caption, then the value read aloud; `unidade` is
// added to a value shown without one (the vertical speed). Just the value
// without a caption.
QString nome_figura(const QString& legenda, const QString& valor, const QString& unidade = {});

// A landing class's colour (the tracker's) as text on white: its orange is too
// light for it, and gives way to LARANJA for large figures (3:1) or to
// LARANJA_TEXTO (4.5:1); the other classes' colours pass as they are.
QString cor_texto_classe(std::string_view cor, bool grande);

// Tells a screen reader `texto` without moving the focus: the name of `vivo`,
// a widget on screen, changes to it and an alert is raised on it. Window
// thread only.
void anunciar(QWidget* vivo, const QString& texto);

}  // namespace darevuze::ui
