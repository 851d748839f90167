#include "ui/kit/barra.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace darevuze::ui {

Barra::Barra(QWidget* pai, const QString& cor, int altura, const QString& bg)
    : QWidget(pai), cor_(cor), bg_(bg), altura_(altura) {
  setFixedHeight(altura);
  setMinimumWidth(1);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Barra::valor(std::optional<double> v) {
  double x = v.value_or(0);
  if (!std::isfinite(x)) x = 0;
  x = std::clamp(x, 0.0, 1.0);
  // A refresh a second that changes nothing redraws nothing.
  if (x == valor_) return;
  valor_ = x;
  update();
}

void Barra::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(bg_));
  // A bar narrower than 10 pixels is drawn as if 10 wide.
  const double w = std::max(width(), 10);
  p.fillRect(QRectF(0, 0, w, altura_), QColor(TRILHO));
  if (valor_ > 0) p.fillRect(QRectF(0, 0, w * valor_, altura_), QColor(cor_));
}

}  // namespace darevuze::ui
