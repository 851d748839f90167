/*
 * Makes a QLabel behave as a button by repainting its style sheet on state changes. Mouse presses
 * and direct calls meet in acionar, which checks the enabled flag before running the command.
 */
#include "ui/kit/botao.h"

#include <QMouseEvent>

#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"

namespace darevuze::ui {

// Returns pointers to static strings, so the style can be copied and kept freely.
EstiloBotao estilo_botao(const QString& nome) {
  if (nome == "secundario") return {"#EFE6DA", TEXTO, "#E2D5C5"};
  if (nome == "claro") return {CARTAO, VINHO, "#F6EEE6"};
  if (nome == "amarelo") return {AMARELO, ESCURO, "#F0B400"};
  return {VERMELHO, "white", VINHO};
}

Botao::Botao(QWidget* pai, const QString& texto, std::function<void()> comando,
             const QString& estilo)
    : QLabel(texto, pai), comando_(std::move(comando)), estilo_(estilo_botao(estilo)) {
  setFont(fonte_f(10, true));
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
  pintar(estilo_.fundo, estilo_.texto);
}

void Botao::habilitar(bool sim) {
  habilitado_ = sim;
  if (sim) {
    pintar(estilo_.fundo, estilo_.texto);
    setCursor(Qt::PointingHandCursor);
  } else {
    pintar(FUNDO_DESABILITADO, TEXTO_DESABILITADO);
    setCursor(Qt::ArrowCursor);
  }
}

void Botao::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
  // The left press is accepted even while disabled, so it does not pass through to the parent
  // widget.
  e->accept();
  acionar();
}

void Botao::acionar() {
  if (habilitado_ && comando_) comando_();
}

void Botao::enterEvent(QEnterEvent* e) {
  // A disabled button keeps its grey under the pointer.
  if (habilitado_) pintar(estilo_.sob_cursor, estilo_.texto);
  QLabel::enterEvent(e);
}

void Botao::leaveEvent(QEvent* e) {
  if (habilitado_)
    pintar(estilo_.fundo, estilo_.texto);
  else
    pintar(FUNDO_DESABILITADO, TEXTO_DESABILITADO);
  QLabel::leaveEvent(e);
}

// Records the colours as well, so fundo() and cor() report what is shown.
void Botao::pintar(const QString& fundo, const QString& cor) {
  fundo_ = fundo;
  cor_ = cor;
  setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; padding: 7px 14px; }").arg(fundo, cor));
}

}  // namespace darevuze::ui
