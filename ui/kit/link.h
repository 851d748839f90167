#pragma once

#include <QPushButton>
#include <functional>

namespace darevuze::ui {

// A button with the look of a text link: the caller's font and colour over the
// parent's background. Acts on a press of the left button, on Space and Enter;
// the focus outline shows only for keyboard focus. Window thread only.
class Link : public QPushButton {
 public:
  Link(QWidget* pai, const QString& texto, std::function<void()> comando);

  void definir_cor(const QString& cor);
  QString cor() const { return cor_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  std::function<void()> comando_;
  QString cor_ = QStringLiteral("#000000");
  bool foco_teclado_ = false;
};

// The link's text colour, as cor_texto does for a label.
void cor_texto(Link* l, const QString& cor);

}  // namespace darevuze::ui
