#include "ui/menu_lateral.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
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

constexpr int MARGEM_X_ITEM = 10;
constexpr int MARGEM_Y_ITEM = 9;

// A page's entry: a checkable button of the menu's group, painted as the label
// it was; hovering lights it up unless it is the current page. Arrow keys move
// along the menu, Enter and Space open the page.
class ItemMenu : public QPushButton {
 public:
  ItemMenu(QWidget* pai, const Pagina& p, std::function<void()> ir)
      : QPushButton(QStringLiteral("  %1   %2")
                        .arg(QString::fromUtf8(p.glifo), QString::fromUtf8(p.titulo)),
                    pai),
        ir_(std::move(ir)),
        glifo_(QString::fromUtf8(p.glifo)),
        mais_(glifo_desenhado(p.glifo)) {
    setObjectName(QStringLiteral("menu_%1").arg(p.chave));
    setAccessibleName(QString::fromUtf8(p.titulo));
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    estilo(false);
    // A screen reader may have asked for the button while it was still only a
    // push button: that interface goes, so the next question gets the entry's.
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(this))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
  }

  void estilo(bool atual) {
    atual_ = atual;
    setChecked(atual);
    setFont(fonte_f(11, atual));
    pintar(atual ? VERMELHO : ESCURO, atual ? "white" : TEXTO_ITEM);
  }

  // A drawn glyph is never laid out as text (that alone maps the fallback
  // font): the item keeps its text but draws the plus itself, in a box where
  // the glyph would be, as wide as the other items' glyphs.
  QSize sizeHint() const override {
    if (!mais_)
      return tamanho_de_rotulo(text(), font(), Qt::AlignLeft | Qt::AlignVCenter, MARGEM_X_ITEM,
                               MARGEM_Y_ITEM);
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(antes()) + caixa_mais() + fm.horizontalAdvance(depois()) +
                     2 * MARGEM_X_ITEM,
                 fm.height() + 2 * MARGEM_Y_ITEM);
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(property("fundo").toString()));
    const QColor cor(property("cor").toString());
    p.setPen(cor);
    p.setFont(font());
    const QFontMetrics fm(font());
    QRect cr = rect().adjusted(MARGEM_X_ITEM, MARGEM_Y_ITEM, -MARGEM_X_ITEM, -MARGEM_Y_ITEM);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (!mais_) {
      // A styled label indents its text by half an "x".
      cr.setLeft(cr.left() + fm.horizontalAdvance(u'x') / 2);
      p.drawText(cr, Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
      p.drawText(cr, flags, antes());
      const int x = cr.left() + fm.horizontalAdvance(antes());
      desenhar_mais(p, QRectF(x, cr.top(), caixa_mais(), cr.height()), cor);
      p.drawText(cr.adjusted(x + caixa_mais() - cr.left(), 0, 0, 0), flags, depois());
    }
    if (hasFocus() && foco_teclado_) desenhar_contorno_foco(p, rect(), cor);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    e->accept();
    ir_();
  }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void keyPressEvent(QKeyEvent* e) override {
    const int k = e->key();
    if (e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
    if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
      e->accept();
      if (!e->isAutoRepeat()) ir_();
      return;
    }
    if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End) {
      e->accept();
      const auto irmaos = group()->buttons();
      const int i = static_cast<int>(irmaos.indexOf(this));
      const int n = static_cast<int>(irmaos.size());
      const int j = k == Qt::Key_Home  ? 0
                    : k == Qt::Key_End ? n - 1
                    : k == Qt::Key_Up  ? (i + n - 1) % n
                                       : (i + 1) % n;
      irmaos[j]->setFocus(Qt::TabFocusReason);
      return;
    }
    QWidget::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
  // The group's clicks (a screen reader's press) open the page, as a press does.
  void nextCheckState() override { ir_(); }
  void focusInEvent(QFocusEvent* e) override {
    foco_teclado_ = contorno_ao_entrar(e, foco_teclado_);
    update();
    QWidget::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    foco_teclado_ = contorno_ao_sair(e, foco_teclado_);
    update();
    QWidget::focusOutEvent(e);
  }
  void enterEvent(QEnterEvent* e) override {
    if (!atual_) pintar(ESCURO2, TEXTO_ITEM);
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    if (!atual_) pintar(ESCURO, TEXTO_ITEM);
    QWidget::leaveEvent(e);
  }

 private:
  void pintar(const QString& fundo, const QString& cor) {
    setProperty("fundo", fundo);
    setProperty("cor", cor);
    update();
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
  bool foco_teclado_ = false;
  const QString glifo_;
  const bool mais_;
};

// A page's entry to a screen reader: a push button that is checked while its
// page is shown (the widget's own would say "check box").
class AcessivelItemMenu : public QAccessibleWidget {
 public:
  explicit AcessivelItemMenu(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = static_cast<QAbstractButton*>(widget())->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& acao) override {
    if (acao == pressAction())
      static_cast<QAbstractButton*>(widget())->click();
    else
      QAccessibleWidget::doAction(acao);
  }
};

QAccessibleInterface* fabrica_acessivel(const QString&, QObject* o) {
  if (auto* it = dynamic_cast<ItemMenu*>(o)) return new AcessivelItemMenu(it);
  return nullptr;
}

}  // namespace

MenuLateral::MenuLateral(const QPixmap& logo, bool teste, QWidget* pai) : QFrame(pai) {
  static const bool fabrica = (QAccessible::installFactory(fabrica_acessivel), true);
  (void)fabrica;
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
  auto* cia = rotulo(this, "Razurad Virtual", fonte_f(9, true), AMARELO);
  cia->setAlignment(Qt::AlignCenter);
  lay->addWidget(cia);
  lay->addSpacing(22);

  grupo_ = new QButtonGroup(this);
  grupo_->setExclusive(false);  // marcar checks the current page, a press only asks for it
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    auto* it = new ItemMenu(this, p, [this, chave] { emit escolhida(chave); });
    it->setToolTip(
        QStringLiteral("%1 (Ctrl+%2)").arg(QString::fromUtf8(p.titulo)).arg(itens_.size() + 1));
    itens_[chave] = it;
    grupo_->addButton(it);
    lay->addWidget(it);
  }
  lay->addStretch(1);

  auto* pe = new QWidget(this);
  pe->setContentsMargins(14, 0, 14, 14);
  auto* lp = coluna(pe, 8);
  bt_mini_ = new Botao(
      pe, "Mini painel", [this] { emit mini_pedido(); }, "amarelo");
  bt_mini_->setObjectName("bt_mini");
  bt_mini_->atalho('N');
  lp->addWidget(bt_mini_);
  auto* cfg = new Link(pe, "⚙  Configurações", [this] { emit configuracoes_pedidas(); });
  cfg->setObjectName("menu_config");
  cfg->setFont(fonte_f(9));
  cor_texto(cfg, "#C9B8B0");
  lp->addWidget(cfg);
  QString v =
      QStringLiteral("versão %1").arg(QString::fromUtf8(site::VERSAO.data(), site::VERSAO.size()));
  if (teste) v += "  ·  TESTE";
  versao_ = rotulo(pe, v, fonte_f(9), TEXTO_VERSAO_MENU);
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
