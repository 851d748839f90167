#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "ui/kit/paleta.h"

namespace darevuze::ui {

inline constexpr const char* TRILHO = "#EFE6DA";

// Thin progress bar; keeps its value across resizes. Window thread only.
class Barra : public QWidget {
 public:
  explicit Barra(QWidget* pai, const QString& cor = LARANJA, int altura = 8,
                 const QString& bg = CARTAO);

  // Clamped to 0..1; absent counts as 0.
  void valor(std::optional<double> v);
  double valor() const { return valor_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString cor_, bg_;
  int altura_;
  double valor_ = 0;
};

}  // namespace darevuze::ui
