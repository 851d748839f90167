/*
 * Turns labelled values into a bar chart in two steps: a layout pass computes rectangles, texts
 * and lines in pixels, and a painting pass only draws them. The widget keeps the items beside the
 * finished layout, so a repaint reuses the layout while a resize computes it again from the items.
 * Until items are first shown, it paints just its background.
 */
#include "ui/grafico.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"

namespace darevuze::ui {

namespace {

constexpr double TOPO = 16;
constexpr double ACIMA_DA_BARRA = 7;
constexpr double ABAIXO_DA_BASE = 10;
constexpr int MARGEM_BASE = 20;
constexpr double FOLGA_SLOT = 0.2;  // each side of a bar, as a fraction of its slot

}  // namespace

Desenho desenho_barras(QSize tela, const std::vector<ItemBarra>& itens, const QString& vazio) {
  Desenho d;
  const int w = std::max(tela.width(), LARGURA_MIN_GRAFICO);
  const int h = std::max(tela.height(), ALTURA_MIN_GRAFICO);
  d.tamanho = {w, h};

  double mx = 0;
  for (const auto& it : itens) mx = std::max(mx, it.valor);
  // All zero (or, against the site's word, negative) leaves no height to scale by.
  if (itens.empty() || !(mx > 0)) {
    d.textos.push_back({{w / 2.0, h / 2.0}, vazio, QColor(TEXTO_GRAFICO_VAZIO), 9});
    return d;
  }

  // With h = 110 the base is at 90 and the tallest bar has 90 - 16 = 74 px, so a value of half the
  // maximum gets y = 53 and its text is centred at 46.
  const double base = h - MARGEM_BASE;
  const double slot = static_cast<double>(w) / static_cast<double>(itens.size());
  for (std::size_t i = 0; i < itens.size(); ++i) {
    const auto& it = itens[i];
    const double x0 = static_cast<double>(i) * slot + FOLGA_SLOT * slot;
    const double x1 = static_cast<double>(i + 1) * slot - FOLGA_SLOT * slot;
    const double meio = (x0 + x1) / 2;
    // A zero value gets neither bar nor text, but its slot and label stay.
    if (it.valor != 0) {
      const double y = base - (base - TOPO) * it.valor / mx;
      // A negative value beside positive ones puts y below the base; normalized() then turns the
      // negative height into a valid rectangle.
      d.retangulos.push_back(
          {QRectF(QPointF(x0, y), QPointF(x1, base)).normalized(), QColor(VERMELHO)});
      d.textos.push_back({{meio, y - ACIMA_DA_BARRA}, q(it.texto), QColor(TEXTO), 8});
    }
    d.textos.push_back({{meio, base + ABAIXO_DA_BASE}, q(it.rotulo), QColor(SUAVE), 8});
  }
  d.linhas.push_back({QLineF(0, base, w, base), QColor(BORDA)});
  return d;
}

void pintar(QPainter& p, const Desenho& d) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& r : d.retangulos) p.fillRect(r.r, r.cor);
  // No text has size -1, so the first one sets the font; later ones set it only when the size
  // changes.
  int pontos = -1;
  for (const auto& t : d.textos) {
    if (t.pontos != pontos) {
      pontos = t.pontos;
      p.setFont(fonte_f(pontos));
    }
    p.setPen(t.cor);
    // A box far wider and taller than any label, centred on the point.
    const QRectF caixa(t.centro.x() - 500, t.centro.y() - 50, 1000, 100);
    p.drawText(caixa, Qt::AlignCenter | Qt::TextSingleLine, t.texto);
  }
  for (const auto& l : d.linhas) {
    p.setPen(QPen(l.cor, 1));
    p.drawLine(l.l);
  }
  p.restore();
}

Grafico::Grafico(QWidget* pai) : QWidget(pai) {
  setObjectName("grafico");
  setFocusPolicy(Qt::NoFocus);
  setMinimumHeight(120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Qt no longer clears the background, so paintEvent must fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void Grafico::mostrar(std::vector<ItemBarra> itens, QString vazio) {
  itens_ = std::move(itens);
  vazio_ = std::move(vazio);
  mostrado_ = true;
  desenho_ = desenho_barras(size(), itens_, vazio_);
  update();
}

void Grafico::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), QColor(CARTAO));
  if (mostrado_) pintar(p, desenho_);
}

void Grafico::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Laid out again for the new size, so a wider window keeps the chart whole.
  if (mostrado_) desenho_ = desenho_barras(size(), itens_, vazio_);
}

void _barras(Grafico* tela, const std::vector<ItemBarra>& itens, const QString& vazio) {
  // The null receiver delivers the pending layout requests of all widgets, since a parent's layout
  // may decide this one's size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  tela->mostrar(itens, vazio);
}

}  // namespace darevuze::ui
