#pragma once

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace darevuze::ui {

// Paints the widget's own background, without spilling onto its children.
// Window thread only.
void pintar_fundo(QWidget* w, const QString& cor);

// A label in a font and colour, transparent over its parent. Window thread only.
QLabel* rotulo(QWidget* pai, const QString& texto, const QFont& fonte, const QString& cor);

// Sets a label's text only when it changed, so that a refresh that changes
// nothing redraws nothing. Window thread only.
void mudar_texto(QLabel* r, const QString& texto);

// Changes a label's text colour, keeping any background it paints. Window thread only.
void cor_texto(QLabel* r, const QString& cor);

// The colour a label was given with rotulo or cor_texto.
QString cor_de(const QLabel* r);

// `conteudo` in a scroll area without a frame, over its parent's background:
// it fills the area where the window has room, and scrolls in a small window
// (a laptop at 125 or 150 %) instead of being cut. Window thread only.
QScrollArea* rolagem(QWidget* pai, QWidget* conteudo);

// The first control of `dentro` that Tab reaches, shown and enabled; null
// when there is none. Window thread only.
QWidget* primeiro_foco(QWidget* dentro);
// Esc closes the window `w` (a dialog does it itself). Window thread only.
void fechar_com_esc(QWidget* w);

// Styled frames lose their own contents margins when polished, so margins go here.
QVBoxLayout* coluna(QWidget* w, int espaco = 0, const QMargins& margens = {});
QHBoxLayout* linha(QWidget* w, int espaco = 0, const QMargins& margens = {});

}  // namespace darevuze::ui
