#include "ui/mini_painel.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/janela_solta.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

struct Celula {
  const char* chave;
  const char* legenda;
  const char* maior;  // the widest text the cell shows: its fixed width
};
// Filled row by row, three to a row. Short names, as a cockpit writes them.
constexpr Celula CELULAS[] = {{"alt", "ALT", "88.888 ft"},  {"ias", "IAS", "888 kt"},
                              {"vs", "V/S", "-8.888 fpm"},  {"gs", "GS", "888 kt"},
                              {"rest", "DIST", "8.888 nm"}, {"eta", "ETA", "88:88 BRT"}};
constexpr const char* SELO_OCIOSO_MINI = "#EFE6DA";

// What a screen reader says before each cell's value.
QString legenda_falada(std::string_view chave) {
  if (chave == "alt") return QStringLiteral("Altitude");
  if (chave == "ias") return QStringLiteral("Velocidade indicada");
  if (chave == "vs") return QStringLiteral("Razão vertical");
  if (chave == "gs") return QStringLiteral("Velocidade solo");
  if (chave == "rest") return QStringLiteral("Falta");
  if (chave == "eta") return QStringLiteral("Chegada prevista, hora de Brasília");
  return QString::fromUtf8(chave.data(), static_cast<int>(chave.size()));
}

}  // namespace

MiniPainel::MiniPainel(QWidget* janela, QPoint posicao, std::function<void()> fechar,
                       std::function<void(QPoint)> soltou)
    : QWidget(nullptr, JANELA_SOLTA), soltou_(std::move(soltou)) {
  prender_a_janela(this, janela);
  setObjectName("mini_painel");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#mini_painel { background: %1; border: 1px solid %2; }")
                    .arg(ESCURO, AMARELO));
  // Opaque where the platform has no translucent windows.
  setWindowOpacity(0.92);

  auto* lay = coluna(this, 0, {10, 6, 10, 6});
  auto* topo = new QWidget(this);
  auto* lt = linha(topo, 8);
  titulo_ = rotulo(topo, "Darevuze", fonte_f(9, true), AMARELO);
  titulo_->setObjectName("mini_titulo");
  auto* x = new Link(topo, QStringLiteral("✕"), std::move(fechar));
  x->setObjectName("mini_fechar");
  x->setAccessibleName("Fechar painel");
  x->setToolTip("Fechar painel");
  x->setFont(fonte_f(9));
  cor_texto(x, "#C9B8B0");
  fechar_ = x;
  lt->addWidget(titulo_);
  lt->addStretch(1);
  lt->addWidget(fechar_);
  lay->addWidget(topo);
  lay->addSpacing(4);

  selo_ = rotulo(this, TRACO, fonte_f(9, true), "white");
  selo_->setObjectName("mini_fase");
  selo_->setAccessibleDescription("Fase do voo");
  selo_->setProperty("fundo", VERMELHO);
  cor_texto(selo_, "white");
  selo_->setContentsMargins(8, 0, 8, 0);
  lay->addWidget(selo_, 0, Qt::AlignLeft);
  lay->addSpacing(2);

  auto* grade = new QWidget(this);
  auto* lg = new QGridLayout(grade);
  lg->setContentsMargins(0, 0, 0, 0);
  lg->setHorizontalSpacing(14);
  lg->setVerticalSpacing(4);  // 2 pixels above and below each cell
  int i = 0;
  for (const auto& c : CELULAS) {
    auto* cel = new QWidget(grade);
    auto* lc = coluna(cel, 0, {0, 2, 0, 2});
    auto* leg = rotulo(cel, QString::fromUtf8(c.legenda), fonte_f(9, true), "#C9B8B0");
    auto* v = new TextoVivo(QString::fromUtf8(TRACO), fonte_consolas(12, true), Qt::white, cel);
    v->fundo(QColor(ESCURO));
    // Fixed: the panel keeps its width whatever the figures say.
    v->setFixedWidth(QFontMetrics(fonte_consolas(12, true)).horizontalAdvance(c.maior) + 2);
    v->setObjectName(QStringLiteral("mini_%1").arg(c.chave));
    v->legenda(legenda_falada(c.chave), std::string_view(c.chave) == "vs" ? "fpm" : "");
    lc->addWidget(leg);
    lc->addWidget(v);
    celulas_[c.chave] = v;
    lg->addWidget(cel, i / 3, i % 3, Qt::AlignLeft);
    ++i;
  }
  lay->addWidget(grade);
  lay->addSpacing(8);
  nota_ = rotulo(this, "", fonte_f(9), "#E8D9CF");
  nota_->setObjectName("mini_nota");
  lay->addWidget(nota_);

  adjustSize();
  move(posicao);
}

void MiniPainel::mostrar(const DadosVoo& d) {
  mudar_texto(titulo_, d.voo.empty() ? QStringLiteral("Darevuze") : QString::fromStdString(d.voo));
  mudar_texto(selo_, d.fase.empty() ? QString::fromUtf8(TRACO) : QString::fromStdString(d.fase));
  // The same colours as the flight page's badge.
  const auto [fundo, cor] = cores_selo(d.fase);
  selo_->setProperty("fundo", fundo);
  cor_texto(selo_, cor);
  celulas_.at("alt")->setText(ou_traco(d.alt));
  celulas_.at("ias")->setText(ou_traco(d.ias));
  celulas_.at("vs")->setText(d.vs ? q(*d.vs + " fpm") : QString::fromUtf8(TRACO));
  celulas_.at("gs")->setText(ou_traco(d.gs));
  celulas_.at("rest")->setText(ou_traco(d.rest));
  celulas_.at("eta")->setText(d.eta && d.eta_local ? q(hora_brasilia(*d.eta_local))
                                                   : QString::fromUtf8(TRACO));
  mudar_texto(nota_, QString::fromStdString(d.nota));
}

void MiniPainel::ocioso() {
  mudar_texto(titulo_, "Darevuze");
  mudar_texto(selo_, "sem voo");
  // Idle is not an alert: the flight page's idle badge.
  selo_->setProperty("fundo", SELO_OCIOSO_MINI);
  cor_texto(selo_, SUAVE);
  for (auto& [_, v] : celulas_) v->setText(QString::fromUtf8(TRACO));
  mudar_texto(nota_, "");
}

void MiniPainel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  arrastando_ = true;
  // Pressed at (75, 68) on a panel at (60, 60), the offset is (15, 8); with the pointer at (200,
  // 100) the panel moves to (185, 92), so the grabbed point stays under the pointer.
  deslocamento_ = e->globalPosition().toPoint() - pos();
  e->accept();
}

void MiniPainel::mouseMoveEvent(QMouseEvent* e) {
  if (!arrastando_) return QWidget::mouseMoveEvent(e);
  move(e->globalPosition().toPoint() - deslocamento_);
  e->accept();
}

void MiniPainel::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing another button during a drag goes to the base class, and the drag continues.
  if (!arrastando_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  arrastando_ = false;
  e->accept();
  // A click without a drag stores the place too.
  if (soltou_) soltou_(pos());
}

QPoint posicao_mini(const Json& cfg) {
  const auto it = cfg.find("mini_xy");
  if (it == cfg.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
      !(*it)[1].is_number())
    return {60, 60};
  // Used unchanged, also off the screen; only kept within what a point can hold.
  auto coord = [](const Json& v) {
    return static_cast<int>(std::lround(std::clamp(v.get<double>(), -1e6, 1e6)));
  };
  const QPoint p(coord((*it)[0]), coord((*it)[1]));
  // A place on a screen that is gone (a second monitor unplugged) would hide
  // the panel: the default then.
  if (!QGuiApplication::screenAt(p + QPoint(10, 10))) return {60, 60};
  return p;
}

QPoint posicao_inicial_mini(const QRect& janela, const QSize& painel, const QRect& tela) {
  const int folga = 12;
  // Beside the window, level with its top: right, else left; inside the screen.
  int x = janela.right() + 1 + folga;
  if (x + painel.width() > tela.right() + 1) x = janela.left() - folga - painel.width();
  // No room on either side: over the window's right edge, below its header.
  int y = janela.top();
  if (x < tela.left()) {
    x = janela.right() + 1 - folga - painel.width();
    y = janela.top() + 120;
  }
  x = std::clamp(x, tela.left(), std::max(tela.left(), tela.right() + 1 - painel.width()));
  y = std::clamp(y, tela.top(), std::max(tela.top(), tela.bottom() + 1 - painel.height()));
  return {x, y};
}

}  // namespace darevuze::ui
