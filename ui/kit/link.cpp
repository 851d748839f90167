/*
 * Runs the stored callback on a left press, if one was given; other buttons keep QLabel's own
 * handling.
 */
#include "ui/kit/link.h"

#include <QMouseEvent>

namespace darevuze::ui {

Link::Link(QWidget* pai, const QString& texto, std::function<void()> comando)
    : QLabel(texto, pai), comando_(std::move(comando)) {
  setCursor(Qt::PointingHandCursor);
}

void Link::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
  e->accept();
  if (comando_) comando_();
}

}  // namespace darevuze::ui
