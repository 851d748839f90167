#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QPainter;

namespace darevuze::ui {

// One bar: the label under it, its height and the text written over it.
struct ItemBarra {
  std::string rotulo;
  double valor = 0;
  std::string texto;
};

// What a chart draws, in canvas pixels from the top-left corner.
struct Desenho {
  struct Retangulo {
    QRectF r;
    QColor cor;
  };
  struct Texto {
    QPointF centro;  // the text's box is centred here
    QString texto;
    QColor cor;
    int pontos = 8;
  };
  struct Linha {
    QLineF l;
    QColor cor;
  };
  QSize tamanho;  // the size it was laid out for, at least 300 x 110
  std::vector<Retangulo> retangulos;
  std::vector<Texto> textos;
  std::vector<Linha> linhas;
};

inline constexpr int LARGURA_MIN_GRAFICO = 300;
inline constexpr int ALTURA_MIN_GRAFICO = 110;

// A bar chart laid out on a canvas of size `tela` (smaller canvases count as
// 300 x 110): bars over the middle 60 % of each slot, the tallest one 16 px below
// the top, labels 10 px under the base line, 20 px above the bottom. Without items,
// or when no value is above 0, only `vazio` in the middle. Pure; any thread.
Desenho desenho_barras(QSize tela, const std::vector<ItemBarra>& itens, const QString& vazio);

// Paints the drawing: bars, texts, then the lines over them. Any thread, on a
// painter that thread owns.
void pintar(QPainter& p, const Desenho& d);

// Canvas of a bar chart: keeps the last items and lays them out again whenever its
// size changes. Window thread only.
class Grafico : public QWidget {
 public:
  explicit Grafico(QWidget* pai);

  // Stores the items and draws them at the current size.
  void mostrar(std::vector<ItemBarra> itens, QString vazio);
  // Empty until the first mostrar.
  const Desenho& desenho() const { return desenho_; }
  const std::vector<ItemBarra>& itens() const { return itens_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool mostrado_ = false;
  std::vector<ItemBarra> itens_;
  QString vazio_;
  Desenho desenho_;
};

// Draws a bar chart on the canvas, once pending layout has settled so that its
// size is current. Window thread only.
void _barras(Grafico* tela, const std::vector<ItemBarra>& itens, const QString& vazio);

}  // namespace darevuze::ui
