/*
 * Paints a label's text shortened when it is wider than the contents rectangle, and leaves the
 * painting to QLabel otherwise. Painting and tooltip both ask cortado(), which measures afresh, so
 * they agree after a resize.
 */
#include "ui/kit/rotulo_cortado.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "ui/kit/texto_qt.h"

namespace darevuze::ui {

QSize RotuloCortado::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  // Room for the ellipsis alone, so that a layout may squeeze the label below its text's width.
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
          QLabel::minimumSizeHint().height()};
}

bool RotuloCortado::cortado() const {
  // A text of 100 pixels in 100 is not cut; 101 is.
  return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void RotuloCortado::paintEvent(QPaintEvent* e) {
  if (!cortado()) return QLabel::paintEvent(e);
  QPainter p(this);
  const QRect r = contentsRect();
  const QString t = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
  style()->drawItemText(&p, r, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), t, foregroundRole());
}

bool RotuloCortado::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QLabel::event(e);
  // A text already shortened by its owner keeps the whole one as the tooltip.
  if (cortado() || !toolTip().isEmpty())
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                       dica_plana(toolTip().isEmpty() ? text() : toolTip()), this);
  else
    QToolTip::hideText();
  return true;
}

}  // namespace darevuze::ui
