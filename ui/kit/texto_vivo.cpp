#include "ui/kit/texto_vivo.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/kit/acessivel.h"

namespace darevuze::ui {

TextoVivo::TextoVivo(const QString& texto, const QFont& fonte, const QColor& cor, QWidget* pai)
    : QWidget(pai), texto_(texto), cor_(cor) {
  setFont(fonte);
  setAccessibleName(texto);
  QTextOption opcao(Qt::AlignLeft);
  opcao.setWrapMode(QTextOption::NoWrap);
  forma_.setTextOption(opcao);
  // Kept whole after the layout: otherwise each paint shapes the text again.
  forma_.setCacheEnabled(true);
  largura_ = _formar();
}

void TextoVivo::legenda(const QString& legenda, const QString& unidade) {
  legenda_ = legenda;
  unidade_ = unidade;
  setAccessibleName(nome_figura(legenda_, texto_, unidade_));
}

void TextoVivo::encolher(int minimo) {
  minimo_ = minimo;
  // The width now comes from the layout alone, in keeping with a size hint that counts the text as
  // 0 wide.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  largura_ = _formar();
  updateGeometry();
  update();
}

void TextoVivo::fundo(const QColor& cor) {
  fundo_ = cor;
  // This promises Qt that each paint covers the whole widget, which the fill in `paintEvent` does.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  update();
}

void TextoVivo::setText(const QString& texto) {
  if (texto == texto_) return;
  // The characters both texts start with. The glyph of the last of them may
  // change with the next one (a ligature; kerning moves only the glyphs after
  // it), the ones before it stay where they were, as they were.
  qsizetype comum = 0;
  const qsizetype n = std::min(texto.size(), texto_.size());
  while (comum < n && texto[comum] == texto_[comum]) ++comum;
  const int desde = static_cast<int>(comum) - 1;
  const qreal x_antes = desde > 0 ? forma_.lineAt(0).cursorToX(desde) : 0;
  const int pt_antes = pt_;
  texto_ = texto;
  setAccessibleName(nome_figura(legenda_, texto, unidade_));
  const qreal antes = largura_;
  largura_ = _formar(false);
  if (!minimo_ && std::ceil(largura_) != std::ceil(antes)) updateGeometry();
  if (desde <= 0 || pt_ != pt_antes || forma_.lineAt(0).cursorToX(desde) != x_antes)
    return update();
  // A glyph's ink may reach left of its origin, and antialiasing a pixel more.
  const qreal alem = std::max(0.0, -QFontMetricsF(forma_.font()).minLeftBearing()) + 2;
  const int x0 = static_cast<int>(std::floor(contentsRect().left() + x_antes - alem));
  if (x0 <= 0) return update();
  update(QRect(x0, 0, width() - x0, height()));
}

QSize TextoVivo::sizeHint() const {
  const QMargins m = contentsMargins();
  const int largura = minimo_ ? 0 : static_cast<int>(std::ceil(largura_));
  return {largura + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

bool TextoVivo::_formar_em(QTextLayout& forma, int pt, int espaco) const {
  QFont f = font();
  if (pt != f.pointSize()) f.setPointSize(pt);
  forma.setText(texto_);
  forma.setFont(f);
  forma.beginLayout();
  QTextLine linha = forma.createLine();
  linha.setLineWidth(espaco);
  forma.endLayout();
  return linha.naturalTextWidth() <= espaco;
}

qreal TextoVivo::_formar(bool de_novo) {
  const int base = font().pointSize();
  const int espaco = contentsRect().width();
  const int piso = std::max(1, minimo_);
  auto largura = [this] { return forma_.lineAt(0).naturalTextWidth(); };
  if (!minimo_ || de_novo || pt_ <= 0 || pt_ > base) {
    for (pt_ = base;; --pt_)
      if (_formar_em(forma_, pt_, espaco) || !minimo_ || pt_ <= piso) return largura();
  }
  // A new text is shaped at the size the last one took. Fitting there, it
  // keeps that size unless one point more fits too (then the search from the
  // font's own size down runs); not fitting, it shrinks until it does. The
  // same size as that search, for a text that fits at a size fits smaller too.
  if (_formar_em(forma_, pt_, espaco)) {
    if (pt_ >= base) return largura();
    QTextLayout prova;
    prova.setTextOption(forma_.textOption());
    if (!_formar_em(prova, pt_ + 1, espaco)) return largura();
    return _formar(true);
  }
  while (pt_ > piso && !_formar_em(forma_, --pt_, espaco)) {
  }
  return largura();
}

void TextoVivo::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (minimo_) largura_ = _formar();
}

void TextoVivo::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::FontChange) return;
  largura_ = _formar();
  updateGeometry();
  update();
}

void TextoVivo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (fundo_.isValid()) p.fillRect(rect(), fundo_);
  p.setPen(cor_);
  const QRect r = contentsRect();
  const QTextLine linha = forma_.lineAt(0);
  // Left and centred on the height, as a label aligned left.
  const qreal y = r.top() + (r.height() - linha.height()) / 2;
  forma_.draw(&p, QPointF(r.left(), y));
}

}  // namespace darevuze::ui
