#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace darevuze::ui {

// One line of text that changes every second, painted by itself: a new text is
// shaped once and repaints only from its first changed character on, and the layout
// around it runs again only when the text's width changes. A QLabel lays its
// window out again at every change. With `encolher`, the widget takes the width
// its layout gives and the text shrinks, down to `minimo` points, until it
// fits; a new text is tried first at the size the last one took. Window thread only.
class TextoVivo : public QWidget {
 public:
  TextoVivo(const QString& texto, const QFont& fonte, const QColor& cor, QWidget* pai);

  void setText(const QString& texto);
  const QString& text() const { return texto_; }
  void encolher(int minimo);
  // What a screen reader says before the value, and the unit it says after a
  // value shown without one: "Altitude, 12.345 pés".
  void legenda(const QString& legenda, const QString& unidade = {});
  // Paints this colour under the text itself, so that the widgets behind it are
  // not painted again at each change. Only on a plain background of that colour.
  void fundo(const QColor& cor);
  // The size the text is drawn at, in points.
  int pontos() const { return pt_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Shapes the text at the largest size that fits; its width. `de_novo`: from
  // the font's own size down, as after a change of width or font.
  qreal _formar(bool de_novo = true);
  // Lays the text out in `forma` at `pt` points in `espaco`; whether it fits.
  bool _formar_em(QTextLayout& forma, int pt, int espaco) const;

  QString texto_;
  QString legenda_, unidade_;
  QColor cor_;
  QColor fundo_;
  QTextLayout forma_;
  qreal largura_ = 0;
  int minimo_ = 0;  // 0: the font's own size, always
  int pt_ = 0;      // the size the text took
};

}  // namespace darevuze::ui
