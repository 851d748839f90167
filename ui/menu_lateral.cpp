/*
 * Builds the dark side column and its clickable page items. The constructor makes one item per
 * entry of PAGINAS and turns clicks into signals that carry the page's key. A click does not move
 * the highlight by itself: that happens through marcar, which the receiver of the signal has to
 * call. An item whose glyph is drawn replaces the label's measuring and painting with its own,
 * splitting its text around the glyph.
 */
#include "ui/menu_lateral.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "site/site.h"
#include "ui/kit/botao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

constexpr const char* TEXTO_ITEM = "#E9DCD5";

// A page's entry: hovering lights it up unless it is the current page.
class ItemMenu : public QLabel {
 public:
  ItemMenu(QWidget* pai, const Pagina& p, std::function<void()> ir)
      : QLabel(QStringLiteral("  %1   %2")
                   .arg(QString::fromUtf8(p.glifo), QString::fromUtf8(p.titulo)),
               pai),
        ir_(std::move(ir)),
        glifo_(QString::fromUtf8(p.glifo)),
        mais_(glifo_desenhado(p.glifo)) {
    setObjectName(QStringLiteral("menu_%1").arg(p.chave));
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    estilo(false);
  }

  // Keeps the state that the hover handlers test, so a current item stays red when the pointer
  // enters or leaves it. The font changes here too, and with it the size the item asks for.
  void estilo(bool atual) {
    atual_ = atual;
    setFont(fonte_f(11, atual));
    pintar(atual ? VERMELHO : ESCURO, atual ? "white" : TEXTO_ITEM);
  }

  // A drawn glyph is never laid out as text (that alone maps the fallback
  // font): the item keeps its text but draws the plus itself, in a box where
  // the glyph would be, as wide as the other items' glyphs.
  QSize sizeHint() const override {
    if (!mais_) return QLabel::sizeHint();
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return QSize(fm.horizontalAdvance(antes()) + caixa_mais() + fm.horizontalAdvance(depois()) +
                     m.left() + m.right() + 2 * margin(),
                 fm.height() + m.top() + m.bottom() + 2 * margin());
  }
  // Without this the base class would measure the plus as text, which is what the drawn glyph
  // avoids.
  QSize minimumSizeHint() const override { return mais_ ? sizeHint() : QLabel::minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!mais_) return QLabel::paintEvent(e);
    QPainter p(this);
    drawFrame(&p);
    const QRect cr = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics fm(font());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QColor cor = palette().color(foregroundRole());
    p.setPen(cor);
    p.drawText(cr, flags, antes());
    // x is in widget coordinates while adjusted() takes offsets, hence the subtraction below: with
    // cr.left() 10, a lead of 8 and a box of 18, x is 18 and the title starts 26 pixels into cr,
    // at 36.
    const int x = cr.left() + fm.horizontalAdvance(antes());
    desenhar_mais(p, QRectF(x, cr.top(), caixa_mais(), cr.height()), cor);
    p.drawText(cr.adjusted(x + caixa_mais() - cr.left(), 0, 0, 0), flags, depois());
  }

  void mousePressEvent(QMouseEvent* e) override {
    QLabel::mousePressEvent(e);
    // Any mouse button selects the page, on the press and not on the release.
    ir_();
  }
  void enterEvent(QEnterEvent* e) override {
    if (!atual_) pintar(ESCURO2, TEXTO_ITEM);
    QLabel::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    if (!atual_) pintar(ESCURO, TEXTO_ITEM);
    QLabel::leaveEvent(e);
  }

 private:
  void pintar(const QString& fundo, const QString& cor) {
    // The same two properties that cor_texto and cor_de use, so cor_de also reads an item's
    // colour.
    setProperty("fundo", fundo);
    setProperty("cor", cor);
    setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; padding: 9px 10px; }").arg(fundo, cor));
  }

  // For "  ＋   Reservar" this gives the two leading spaces, and depois() the three spaces and the
  // title. The split needs glifo_ exactly as the constructor put it in the text.
  QString antes() const { return text().section(glifo_, 0, 0); }
  QString depois() const { return text().section(glifo_, 1); }
  int caixa_mais() const { return int(std::lround(1.2 * QFontInfo(font()).pixelSize())); }

  // Two bars on the device's pixel grid, so the plus stays sharp at any scale;
  // as thick as the face's strokes (thicker in bold), arms like the glyph's.
  void desenhar_mais(QPainter& p, const QRectF& caixa, const QColor& cor) const {
    const qreal dpr = devicePixelRatioF();
    const QFontMetricsF fm(font());
    const int traco = std::max(1, int(std::lround(fm.lineWidth() * (atual_ ? 1.7 : 1.2) * dpr)));
    int braco = int(std::lround(QFontInfo(font()).pixelSize() * 0.55 * dpr));
    // With a pixel size of 15, a scale of 1 and a stroke of 1, the arm rounds from 8.25 to 8; the
    // difference of 7 is odd, so the arm becomes 9 and each side of the crossing gets 4 pixels.
    if ((braco - traco) % 2) ++braco;  // the bars cross at their middles
    const QPointF c = caixa.center();
    const qreal x0 = std::round(c.x() * dpr - braco / 2.0) / dpr;
    const qreal y0 = std::round(c.y() * dpr - braco / 2.0) / dpr;
    const qreal l = braco / dpr;
    const qreal t = traco / dpr;
    const qreal d = (braco - traco) / 2 / dpr;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(x0, y0 + d, l, t), cor);
    p.fillRect(QRectF(x0 + d, y0, t, l), cor);
    p.restore();
  }

  std::function<void()> ir_;
  bool atual_ = false;
  const QString glifo_;
  const bool mais_;
};

}  // namespace

MenuLateral::MenuLateral(const QPixmap& logo, bool teste, QWidget* pai) : QFrame(pai) {
  // Named first, because pintar_fundo builds its selector from the name it finds.
  setObjectName("menu_lateral");
  pintar_fundo(this, ESCURO);
  setFixedWidth(200);
  auto* lay = coluna(this);

  auto* faixa = new QFrame(this);
  faixa->setObjectName("menu_faixa");
  pintar_fundo(faixa, AMARELO);
  faixa->setFixedHeight(4);
  lay->addWidget(faixa);
  lay->addSpacing(16);

  if (!logo.isNull()) {
    // Half size: every second pixel in both directions.
    const QImage img = logo.toImage();
    // Rounding up keeps the last column and row of an odd size: 5 pixels become 3, read from 0, 2
    // and 4, still inside the image.
    QImage meia((img.width() + 1) / 2, (img.height() + 1) / 2, QImage::Format_ARGB32);
    for (int y = 0; y < meia.height(); ++y)
      for (int x = 0; x < meia.width(); ++x) meia.setPixel(x, y, img.pixel(2 * x, 2 * y));
    auto* lg = new QLabel(this);
    lg->setObjectName("menu_logo");
    lg->setPixmap(QPixmap::fromImage(meia));
    lg->setAlignment(Qt::AlignCenter);
    lay->addWidget(lg);
    lay->addSpacing(6);
  }
  auto* nome = rotulo(this, "Darevuze", fonte_georgia(17), "white");
  nome->setAlignment(Qt::AlignCenter);
  lay->addWidget(nome);
  auto* cia = rotulo(this, "Razurad Virtual", fonte_f(8, true), AMARELO);
  cia->setAlignment(Qt::AlignCenter);
  lay->addWidget(cia);
  lay->addSpacing(22);

  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    auto* it = new ItemMenu(this, p, [this, chave] { emit escolhida(chave); });
    itens_[chave] = it;
    lay->addWidget(it);
  }
  lay->addStretch(1);

  auto* pe = new QWidget(this);
  pe->setContentsMargins(14, 0, 14, 14);
  auto* lp = coluna(pe, 8);
  bt_mini_ = new Botao(
      pe, "Mini painel", [this] { emit mini_pedido(); }, "amarelo");
  bt_mini_->setObjectName("bt_mini");
  lp->addWidget(bt_mini_);
  auto* cfg = new Link(pe, "⚙  Configurações", [this] { emit configuracoes_pedidas(); });
  cfg->setObjectName("menu_config");
  cfg->setFont(fonte_f(9));
  cor_texto(cfg, "#C9B8B0");
  lp->addWidget(cfg);
  QString v =
      QStringLiteral("versão %1").arg(QString::fromUtf8(site::VERSAO.data(), site::VERSAO.size()));
  if (teste) v += "  ·  TESTE";
  versao_ = rotulo(pe, v, fonte_f(8), "#8F6F68");
  versao_->setObjectName("menu_versao");
  lp->addWidget(versao_);
  lay->addWidget(pe);
}

void MenuLateral::marcar(const QString& atual) {
  // The cast holds because the constructor puts nothing but ItemMenu objects in itens_. A key that
  // matches no page leaves every item plain.
  for (auto& [chave, item] : itens_) static_cast<ItemMenu*>(item)->estilo(chave == atual);
}

}  // namespace darevuze::ui
