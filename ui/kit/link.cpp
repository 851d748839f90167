/*
 * Draws a text link by hand and runs one stored command for it. The mouse and key handlers call
 * the command directly and bypass QPushButton's own, so they emit no clicked signal. Focus events
 * settle whether paintEvent adds the outline.
 */
#include "ui/kit/link.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/kit/botao.h"

namespace darevuze::ui {

Link::Link(QWidget* pai, const QString& texto, std::function<void()> comando)
    : QPushButton(texto, pai), comando_(std::move(comando)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(false);
  setFlat(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Serves click() calls; since the handlers below do not emit clicked, one press does not run the
  // command twice.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (comando_) comando_();
  });
}

void Link::definir_cor(const QString& cor) {
  if (cor_ == cor) return;
  cor_ = cor;
  update();
}

void cor_texto(Link* l, const QString& cor) {
  l->definir_cor(cor);
}

QSize Link::sizeHint() const {
  return tamanho_de_rotulo(text(), font(), Qt::AlignLeft | Qt::AlignVCenter, 0, 0);
}

void Link::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor(cor_));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
  if (hasFocus() && foco_teclado_) desenhar_contorno_foco(p, rect(), QColor(cor_));
}

void Link::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  e->accept();
  if (comando_) comando_();
}

// The command already ran on the press, so the release is only consumed and does not reach
// QPushButton.
void Link::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
}

void Link::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  // Enter on the keypad carries KeypadModifier, so that one is let through; Ctrl+Enter goes on to
  // QWidget, which leaves it to the parent.
  if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) &&
      !(e->modifiers() & ~Qt::KeypadModifier)) {
    e->accept();
    // A held key runs the command once; its repeats are consumed.
    if (!e->isAutoRepeat() && comando_) comando_();
    return;
  }
  QWidget::keyPressEvent(e);
}

void Link::keyReleaseEvent(QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) return e->accept();
  QWidget::keyReleaseEvent(e);
}

void Link::focusInEvent(QFocusEvent* e) {
  foco_teclado_ = contorno_ao_entrar(e, foco_teclado_);
  update();
  QWidget::focusInEvent(e);
}

void Link::focusOutEvent(QFocusEvent* e) {
  foco_teclado_ = contorno_ao_sair(e, foco_teclado_);
  update();
  QWidget::focusOutEvent(e);
}

}  // namespace darevuze::ui
