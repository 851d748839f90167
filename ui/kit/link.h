#pragma once

#include <QLabel>
#include <functional>

namespace darevuze::ui {

// A text that acts on a press of the left button, with a pointing-hand cursor.
// Window thread only.
class Link : public QLabel {
 public:
  Link(QWidget* pai, const QString& texto, std::function<void()> comando);

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  std::function<void()> comando_;
};

}  // namespace darevuze::ui
