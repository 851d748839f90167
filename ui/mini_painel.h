#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "base/json.h"
#include "ui/dados_voo.h"
#include "ui/kit/texto_vivo.h"

namespace darevuze::ui {

// The mini panel: a small borderless window above all others with the phase and
// six figures of the flight, dragged anywhere with the mouse. A top-level window
// of its own, so that it stays when the main window is minimised; deleted with
// the main window. Window thread only.
class MiniPainel : public QWidget {
  Q_OBJECT

 public:
  // `fechar` runs on a click of the close glyph; `soltou` with the panel's
  // top-left screen position whenever the mouse button is released on it.
  MiniPainel(QWidget* janela, QPoint posicao, std::function<void()> fechar,
             std::function<void(QPoint)> soltou);

  // Every field of `d` may be missing; the ETA cell shows the Brasília time only.
  void mostrar(const DadosVoo& d);
  // "Darevuze", "sem voo", six "—" and no note.
  void ocioso();

  QLabel* titulo() const { return titulo_; }
  QLabel* selo() const { return selo_; }
  TextoVivo* celula(const std::string& chave) const { return celulas_.at(chave); }
  QLabel* nota() const { return nota_; }
  QAbstractButton* fechar() const { return fechar_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void(QPoint)> soltou_;
  QPoint deslocamento_;
  bool arrastando_ = false;
  QLabel* titulo_ = nullptr;
  QAbstractButton* fechar_ = nullptr;
  QLabel* selo_ = nullptr;
  std::map<std::string, TextoVivo*> celulas_;
  QLabel* nota_ = nullptr;
};

// Where the panel goes: "mini_xy" of the configuration, [60, 60] when missing or
// not a list of two numbers.
QPoint posicao_mini(const Json& cfg);
// Where the panel first opens, before the pilot ever moved it: beside the main
// window `janela` (frame included), inside the free area of its screen `tela`.
QPoint posicao_inicial_mini(const QRect& janela, const QSize& painel, const QRect& tela);

}  // namespace darevuze::ui
