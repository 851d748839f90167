#pragma once

#include <QFrame>
#include <QPlainTextEdit>

namespace darevuze::ui {

// The log page: one card holding the running log. Window thread only.
class PaginaRegistro : public QFrame {
 public:
  explicit PaginaRegistro(QWidget* pai);

  // Appends one line and scrolls to the end.
  void acrescentar(const QString& linha);

  QPlainTextEdit* texto() const { return texto_; }

 private:
  QPlainTextEdit* texto_ = nullptr;
};

}  // namespace darevuze::ui
