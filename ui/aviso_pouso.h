#pragma once

#include <QLabel>
#include <QWidget>

namespace darevuze::ui {

// The landing notice: a borderless window above all others, framed in the landing
// class's colour, centred 60 pixels below the top of the screen; a click closes
// it, and it closes by itself after 12 s. Like the mini panel, a top-level window
// of its own, deleted with the main window at the latest. Window thread only.
class AvisoPouso : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DURACAO_MS = 12000;

  // `fpm` is the positive touchdown rate. Shown at once; deleted when closed.
  AvisoPouso(QWidget* janela, long long fpm);

  QLabel* taxa() const { return taxa_; }
  QLabel* classe() const { return classe_; }
  QString cor() const { return cor_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QLabel* taxa_ = nullptr;
  QLabel* classe_ = nullptr;
  QString cor_;
};

}  // namespace darevuze::ui
