#pragma once

#include <QLabel>

namespace darevuze::ui {

// A one-line label that gives way: it asks for its whole text but makes do with
// less, and then ends the text with "…" and shows it whole as its tip (or the
// label's own tooltip, when it holds more than the text does). For a
// status line that must not push the window wider than the screen. Window
// thread only.
class RotuloCortado : public QLabel {
 public:
  // Plain text always: the status line shows the site's own words.
  explicit RotuloCortado(QWidget* pai = nullptr) : QLabel(pai) { setTextFormat(Qt::PlainText); }
  explicit RotuloCortado(const QString& texto, QWidget* pai = nullptr) : QLabel(texto, pai) {
    setTextFormat(Qt::PlainText);
  }

  QSize minimumSizeHint() const override;
  // Whether the text is cut at the present width.
  bool cortado() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool event(QEvent* e) override;
};

}  // namespace darevuze::ui
