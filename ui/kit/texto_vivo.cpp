#include "ui/kit/texto_vivo.h"

#include <QPainter>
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
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  largura_ = _formar();
  updateGeometry();
  update();
}

void TextoVivo::fundo(const QColor& cor) {
  fundo_ = cor;
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  update();
}

void TextoVivo::setText(const QString& texto) {
  if (texto == texto_) return;
  texto_ = texto;
  setAccessibleName(nome_figura(legenda_, texto, unidade_));
  const qreal antes = largura_;
  largura_ = _formar();
  if (!minimo_ && std::ceil(largura_) != std::ceil(antes)) updateGeometry();
  update();
}

QSize TextoVivo::sizeHint() const {
  const QMargins m = contentsMargins();
  const int largura = minimo_ ? 0 : static_cast<int>(std::ceil(largura_));
  return {largura + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

qreal TextoVivo::_formar() {
  QFont f = font();
  const int espaco = contentsRect().width();
  for (int pt = f.pointSize();; --pt) {
    if (pt != f.pointSize()) f.setPointSize(pt);
    forma_.setText(texto_);
    forma_.setFont(f);
    forma_.beginLayout();
    QTextLine linha = forma_.createLine();
    linha.setLineWidth(espaco);
    forma_.endLayout();
    if (!minimo_ || pt <= minimo_ || pt <= 1 || linha.naturalTextWidth() <= espaco)
      return linha.naturalTextWidth();
  }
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
