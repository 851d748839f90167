/*
 * Draws the flight page: header with phase strip and progress, a grid of figures, predicted score,
 * occurrences, and the comment with its two buttons. While a flight runs, _mostrar_estado copies
 * the flight's data under its lock, turns the copy into texts and hands them to mostrar. iniciado
 * and encerrado both go through _ocioso, which empties the page, and only then write their own
 * texts. The phase strip is a widget of its own that keeps the current phase and repaints from it.
 */
#include "ui/pagina_voo.h"

#include <QDateTime>
#include <QGridLayout>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <mutex>

#include "base/relogio.h"
#include "flight/voo.h"
#include "tracker/rastreador.h"
#include "ui/kit/acessivel.h"
#include "ui/kit/barra.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

// Used at construction and again when a flight ends, so the idle page reads the same both times.
const QString TITULO_OCIOSO = QStringLiteral("Nenhum voo em andamento");
const QString DICA = QStringLiteral(
    "Escolha uma reserva no Início e clique em Iniciar voo (no portão, motores desligados).");
constexpr const char* FUNDO_SELO_OCIOSO = "#EFE6DA";

// The key ties a tile together: it names the widgets and is the key in vals_ under which mostrar
// finds the value.
struct Ladrilho {
  const char* chave;
  const char* legenda;
};
// The order here is the order on screen, five to a row. mostrar looks its keys up with at(), so
// removing or renaming one here breaks that lookup.
constexpr Ladrilho LADRILHOS[] = {
    {"alt", "Altitude"},
    {"ias", "Vel. indicada"},
    {"gs", "Vel. solo"},
    {"vs", "Razão vertical"},
    {"proa", "Proa"},
    {"comb", "Combustível a bordo"},
    {"usado", "Combustível usado"},
    {"tempo", "Tempo de voo"},
    {"dist", "Distância voada"},
    {"eta", "Chegada prevista"},
};

}  // namespace

FaixaFases::FaixaFases(QWidget* pai) : QWidget(pai) {
  setObjectName("faixa_fases");
  // Room for the captions in two rows when one is too narrow for them.
  setFixedHeight(62);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores the phase and asks Qt for a repaint; the drawing itself happens later, in paintEvent. No
// phase stands for the idle strip.
void FaixaFases::desenhar(std::optional<std::string> fase) {
  fase_ = std::move(fase);
  update();
}

// Recomputes the geometry from the current width on each paint, so a resize needs no extra
// handling. The painting goes from back to front: background, grey line, red line, dots, captions.
void FaixaFases::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(CARTAO));
  const auto d =
      desenho_fases(width(), fase_ ? std::optional<std::string_view>(*fase_) : std::nullopt);
  p.setPen(QPen(QColor("#E5DBCF"), 4, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(20, 14), QPointF(d.largura - 20, 14));
  // The part of the line already covered is painted in red over the grey one, starting from the
  // same point.
  if (d.linha_ate) {
    p.setPen(QPen(QColor(VERMELHO), 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(20, 14), QPointF(*d.linha_ate, 14));
  }
  const QFont normal = fonte_f(9), negrito = fonte_f(9, true);
  // Every second caption a row lower when two neighbours would touch.
  double mais_larga = 0;
  for (const auto& ponto : d.pontos)
    mais_larga = std::max(mais_larga, QFontMetricsF(negrito).horizontalAdvance(q(ponto.rotulo)));
  // The gap between the first two dots stands for all of them; with fewer than two dots the whole
  // width is used.
  const double passo =
      d.pontos.size() > 1 ? d.pontos[1].x - d.pontos[0].x : static_cast<double>(width());
  // Measured in bold, the wider case, so the rows do not change when another phase becomes
  // current. With a widest caption of 70 pixels, dots 72 apart need two rows, since 76 exceeds 72;
  // dots 80 apart need one.
  const bool duas_linhas = mais_larga + 6 > passo;
  int i = 0;
  for (const auto& ponto : d.pontos) {
    // A dot without an outline colour has a null contorno, and is drawn without a pen.
    p.setPen(ponto.contorno ? QPen(QColor(ponto.contorno), 1) : Qt::NoPen);
    p.setBrush(QColor(ponto.preenchimento));
    p.drawEllipse(QPointF(ponto.x, 14), ponto.raio, ponto.raio);
    p.setFont(ponto.atual ? negrito : normal);
    p.setPen(QColor(ponto.atual ? TEXTO : SUAVE));
    // Centred under its dot, but kept inside the canvas at both ends.
    const QString r = q(ponto.rotulo);
    const double w = QFontMetricsF(p.font()).horizontalAdvance(r) + 2;
    // A caption 80 pixels wide under a dot at 20 would start at -20 and is moved to 0. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires, when
    // the caption is wider than the strip.
    const double x = std::clamp(ponto.x - w / 2, 0.0, std::max(0.0, width() - w));
    // In two rows the captions at odd positions move down to 44; with a height of 16 they end at
    // 60, inside the strip's fixed 62.
    p.drawText(QRectF(x, duas_linhas && i % 2 ? 44 : 28, w, 16), Qt::AlignCenter, r);
    ++i;
  }
}

// Takes everything the page needs under a single lock, so the sample, phase and totals belong to
// the same moment. The lock is released on return, before any text is formatted or drawn.
CopiaVoo copiar(const voo::Voo& v) {
  CopiaVoo c;
  std::lock_guard lk(v.trava);
  c.amostra = v.amostra;
  c.fase = v.r.fase;
  c.nota = v.r.nota_prevista();
  c.toque = v.r.toque_fpm;
  c.terminou = v.r.terminou;
  c.distancia = v.r.distancia;
  c.usado = v.r.combustivel_usado();
  c.minutos = v.r.minutos();
  return c;
}

// Builds the page once; later methods only change texts, colours and visibility. The two callbacks
// are moved into their buttons.
PaginaVoo::PaginaVoo(QWidget* pai, std::function<void()> encerrar, std::function<void()> cancelar)
    : QFrame(pai) {
  setObjectName("pagina_voo");
  auto* pagina = coluna(this, 10);
  // The flight's figures scroll in a small window; the comment and the two
  // buttons below them stay in view.
  auto* figuras = new QWidget(this);
  auto* lay = coluna(figuras, 10);

  // Header: title and badge, subtitle, phase strip, progress.
  auto topo = cartao(this);
  auto* lt = coluna(topo.corpo, 6);
  auto* linha_titulo = new QWidget(topo.corpo);
  auto* ll = linha(linha_titulo, 8);
  lbl_voo_tit_ = rotulo(linha_titulo, TITULO_OCIOSO, fonte_f(16, true), TEXTO);
  lbl_voo_tit_->setObjectName("lbl_voo_tit");
  lbl_fase_ = rotulo(linha_titulo, TRACO, fonte_f(10, true), SUAVE);
  lbl_fase_->setObjectName("lbl_fase");
  // Read after the value: what the figure is (its caption is a card title or none).
  lbl_fase_->setAccessibleDescription("Fase do voo");
  lbl_fase_->setContentsMargins(12, 3, 12, 3);
  _selo(FUNDO_SELO_OCIOSO, SUAVE);
  ll->addWidget(lbl_voo_tit_);
  ll->addStretch(1);
  ll->addWidget(lbl_fase_);
  lt->addWidget(linha_titulo);
  lbl_voo_sub_ = rotulo(topo.corpo, DICA, fonte_f(10), SUAVE);
  lbl_voo_sub_->setObjectName("lbl_voo_sub");
  lbl_voo_sub_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lt->addWidget(lbl_voo_sub_);
  lbl_resultado_ = rotulo(topo.corpo, "", fonte_f(10, true), TEXTO);
  lbl_resultado_->setObjectName("lbl_resultado");
  lbl_resultado_->setTextFormat(Qt::PlainText);
  lbl_resultado_->setWordWrap(true);
  lbl_resultado_->hide();
  lt->addWidget(lbl_resultado_);
  lbl_disco_ = rotulo(topo.corpo, "", fonte_f(10, true), VERMELHO);
  lbl_disco_->setObjectName("lbl_disco");
  lbl_disco_->setTextFormat(Qt::PlainText);
  lbl_disco_->setAccessibleName("Situação do voo no disco");
  lbl_disco_->setWordWrap(true);
  lbl_disco_->hide();
  lt->addWidget(lbl_disco_);
  faixa_ = new FaixaFases(topo.corpo);
  lt->addWidget(faixa_);
  lbl_prog_ = new TextoVivo("", fonte_f(9), QColor(SUAVE), topo.corpo);
  lbl_prog_->encolher(9);  // the whole width, at 9 points always
  lbl_prog_->fundo(QColor(CARTAO));
  lbl_prog_->setObjectName("lbl_prog");
  lt->addWidget(lbl_prog_);
  // Brings the gap between the progress text and its bar to 3 pixels: with a layout spacing of 6
  // this adds -3.
  lt->addSpacing(3 - lt->spacing());
  barra_ = new Barra(topo.corpo, VERMELHO, 10);
  lt->addWidget(barra_);
  lay->addWidget(topo.fora);

  // Ten tiles, five a row, in columns of equal weight.
  auto* grade = new QWidget(this);
  auto* lg = new QGridLayout(grade);
  lg->setContentsMargins(0, 0, 0, 0);
  lg->setSpacing(6);  // 3 pixels around each tile
  int i = 0;
  for (const auto& l : LADRILHOS) {
    auto* t = new QFrame(grade);
    // The five columns share the width equally, whatever the values say.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    t->setObjectName(QStringLiteral("ladrilho_%1").arg(l.chave));
    t->setAttribute(Qt::WA_StyledBackground, true);
    t->setStyleSheet(QStringLiteral("QFrame#ladrilho_%1 { background: %2; border: 1px solid %3; }")
                         .arg(l.chave, CARTAO, BORDA));
    auto* lt2 = coluna(t, 2, {12, 8, 8, 8});
    auto* leg = rotulo(t, QString::fromUtf8(l.legenda), fonte_f(9), SUAVE);
    // 17-point bold, smaller down to 10 when the tile is too narrow for it.
    auto* v = new TextoVivo(QString::fromUtf8(TRACO), fonte_f(17, true), QColor(VINHO), t);
    v->encolher(10);
    v->fundo(QColor(CARTAO));
    v->setObjectName(QStringLiteral("val_%1").arg(l.chave));
    v->legenda(QString::fromUtf8(l.legenda));
    leg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    leg->setWordWrap(true);  // a narrow tile breaks its caption rather than cutting it
    lt2->addWidget(leg);
    lt2->addWidget(v);
    vals_[l.chave] = v;
    // Fills row by row: the seventh tile has i = 6 and lands in the second row, second column.
    lg->addWidget(t, i / 5, i % 5);
    ++i;
  }
  for (int c = 0; c < 5; ++c) lg->setColumnStretch(c, 1);
  lay->addWidget(grade);

  // Predicted score beside the occurrences.
  auto* baixo = new QWidget(this);
  auto* lb = linha(baixo, 10);
  auto nota = cartao(baixo, "Nota prevista");
  auto* ln = coluna(nota.corpo, 2);
  lbl_nota_ = rotulo(nota.corpo, TRACO, fonte_f(34, true), VERDE);
  lbl_nota_->setObjectName("lbl_nota");
  lbl_nota_->setAccessibleDescription("Nota prevista");
  // Reserves about four average characters, so the card does not resize as the score goes from a
  // dash to several digits.
  lbl_nota_->setMinimumWidth(QFontMetrics(lbl_nota_->font()).averageCharWidth() * 4);
  lbl_toque_ = rotulo(nota.corpo, "Pouso: —", fonte_f(10, true), SUAVE);
  lbl_toque_->setObjectName("lbl_toque");
  ln->addWidget(lbl_nota_);
  ln->addWidget(lbl_toque_);
  ln->addStretch(1);
  lb->addWidget(nota.fora);
  auto ev = cartao(baixo, "Ocorrências do voo");
  auto* le = coluna(ev.corpo);
  txt_ev_ = new QPlainTextEdit(ev.corpo);
  txt_ev_->setObjectName("txt_ev");
  txt_ev_->setReadOnly(true);
  txt_ev_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt_ev_->setFont(fonte_f(9));
  txt_ev_->setFrameShape(QFrame::NoFrame);
  txt_ev_->setStyleSheet(
      QStringLiteral(
          "QPlainTextEdit { background: #FBF8F4; color: %1; border: 0; padding: 6px 8px; }")
          .arg(TEXTO));
  // Four lines in a small window (a laptop at 125 %); it scrolls.
  txt_ev_->setMinimumHeight(QFontMetrics(txt_ev_->font()).lineSpacing() * 4 + 14);
  le->addWidget(txt_ev_);
  lb->addWidget(ev.fora, 1);
  lay->addWidget(baixo, 1);
  // The scroll area takes the spare height; the footer added after it keeps its own.
  pagina->addWidget(rolagem(this, figuras), 1);

  // Comment and the two flight buttons, on the page background.
  auto* rodape = new QWidget(this);
  auto* lr = linha(rodape, 0);
  lr->addWidget(rotulo(rodape, "Comentário:", fonte_f(9), SUAVE));
  e_coment_ = new QLineEdit(rodape);
  e_coment_->setObjectName("e_coment");
  e_coment_->setAccessibleName("Comentário");
  e_coment_->setToolTip("Ctrl+Enter: Encerrar e enviar");
  e_coment_->setFont(fonte_f(10));
  lr->addSpacing(8);
  lr->addWidget(e_coment_, 1);
  lr->addSpacing(8);
  bt_enviar_ = new Botao(rodape, "Encerrar e enviar", std::move(encerrar), "principal");
  bt_enviar_->setObjectName("bt_enviar");
  bt_enviar_->atalho('E');
  bt_cancelar_ = new Botao(rodape, "Cancelar voo", std::move(cancelar), "secundario");
  bt_cancelar_->setObjectName("bt_cancelar");
  bt_cancelar_->atalho('C');
  lr->addWidget(bt_enviar_);
  lr->addSpacing(8);
  lr->addWidget(bt_cancelar_);
  pagina->addWidget(rodape);
  // Ctrl+Enter in the comment is "Encerrar e enviar", asked as the button asks.
  for (const QKeySequence k : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                               QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Enter)}) {
    // The shortcut works only while the comment field has the focus. The keypad's Enter is a
    // different key from Return in Qt, hence the two sequences.
    auto* s = new QShortcut(k, e_coment_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(s, &QShortcut::activated, bt_enviar_, [this] { bt_enviar_->acionar(); });
  }
  // Both buttons start disabled and stay so until a caller enables them through this method.
  botoes(false, false);
}

// cor_texto is given only the text colour, so the background is put on the label as a property
// beforehand.
void PaginaVoo::_selo(const QString& fundo, const QString& cor_selo) {
  // cor_texto leaves an unchanged style sheet alone: a refresh a second stays cheap.
  lbl_fase_->setProperty("fundo", fundo);
  cor_texto(lbl_fase_, cor_selo);
}

void PaginaVoo::_desenhar_fases(std::optional<std::string> fase) {
  faixa_->desenhar(std::move(fase));
}

// Formats from a copy, so no lock is held while widgets change. The formatted data is returned so
// that the caller can use the same figures that were shown.
DadosVoo PaginaVoo::_mostrar_estado(const voo::Voo& v, const Json& info,
                                    const TabelaAeroportos& aeroportos) {
  const CopiaVoo c = copiar(v);
  DadosVoo d = dados_voo(c, info, aeroportos, relogio_sistema().agora());
  mostrar(d, c.toque);
  return d;
}

// Writes one set of figures to the page. Values that may be missing show a dash, and the touchdown
// label changes only when there is a touchdown.
void PaginaVoo::mostrar(const DadosVoo& d, std::optional<long long> toque) {
  mudar_texto(lbl_fase_, q(d.fase));
  const auto [fundo, cor_selo] = cores_selo(d.fase);
  _selo(fundo, cor_selo);
  // The strip shows the phase alone: redrawn only when it changes.
  if (faixa_->fase() != d.fase) _desenhar_fases(d.fase);

  vals_.at("alt")->setText(ou_traco(d.alt));
  vals_.at("ias")->setText(ou_traco(d.ias));
  vals_.at("gs")->setText(ou_traco(d.gs));
  // The vertical speed and the arrival add text around their value, so they handle a missing one
  // themselves; otherwise a bare unit or empty brackets would appear.
  vals_.at("vs")->setText(d.vs ? q(*d.vs + " fpm") : QString::fromUtf8(TRACO));
  vals_.at("proa")->setText(ou_traco(d.proa));
  vals_.at("comb")->setText(ou_traco(d.comb));
  vals_.at("usado")->setText(q(d.usado));
  vals_.at("tempo")->setText(q(d.tempo));
  vals_.at("dist")->setText(q(d.dist));
  vals_.at("eta")->setText(d.eta ? q(hora_brasilia(d.eta_local.value_or("")) + " (" + *d.eta + ")")
                                 : QString::fromUtf8(TRACO));

  // Unknown progress shows as an empty bar with no text.
  barra_->valor(d.prog.value_or(0));
  lbl_prog_->setText(q(d.prog_txt.value_or("")));
  mudar_texto(lbl_nota_, QString::number(d.nota_n));
  cor_texto(lbl_nota_, cor_nota(d.nota_n));
  // Without a touchdown the label keeps its earlier text, so it is _ocioso that removes the
  // previous flight's landing.
  if (toque) {
    // The rate comes in as a positive number and gets its minus sign only in the text: 180 is
    // classified as 180 and shown as "Pouso: -180 fpm".
    const auto [classe, cor_classe] = rastreio::classe_pouso(static_cast<double>(*toque));
    mudar_texto(lbl_toque_,
                q("Pouso: -" + std::to_string(*toque) + " fpm · " + std::string(classe)));
    cor_texto(lbl_toque_, cor_texto_classe(cor_classe, false));
  }
}

// Adds an occurrence at the end, stamped with the time of this call, and scrolls down to it. A
// text that starts with the warning sign is written in red.
void PaginaVoo::_novo_evento(const QString& t) {
  // A cursor of its own writes at the end of the document, leaving the one the user may have
  // placed or selected with alone.
  QTextCursor c(txt_ev_->document());
  c.movePosition(QTextCursor::End);
  // A new block is opened only when there is text already, so the list does not begin with a blank
  // line.
  if (!txt_ev_->document()->isEmpty()) c.insertBlock();
  QTextCharFormat f;
  f.setForeground(QColor(t.startsWith(QStringLiteral("⚠")) ? VERMELHO : TEXTO));
  // In UTC, as the logbook and the site's flight detail write the same events.
  c.insertText(QDateTime::currentDateTimeUtc().toString("HH:mm") + "Z  " + t, f);
  txt_ev_->verticalScrollBar()->setValue(txt_ev_->verticalScrollBar()->maximum());
}

// Clears what belongs to a flight: figures, score, landing, occurrences, comment and result. It
// leaves the title, the disk warning and the button states alone, so its callers have to deal with
// those.
void PaginaVoo::_ocioso() {
  mudar_texto(lbl_fase_, TRACO);
  _selo(FUNDO_SELO_OCIOSO, SUAVE);
  mudar_texto(lbl_voo_sub_, DICA);
  _desenhar_fases(std::nullopt);
  for (auto& [chave, v] : vals_) v->setText(QString::fromUtf8(TRACO));
  barra_->valor(0);
  lbl_prog_->setText("");
  mudar_texto(lbl_nota_, TRACO);
  cor_texto(lbl_nota_, VERDE);
  mudar_texto(lbl_toque_, "Pouso: —");
  cor_texto(lbl_toque_, SUAVE);
  txt_ev_->clear();
  // The resume file holds no comment, and a sent one belongs to its flight.
  e_coment_->clear();
  lbl_resultado_->clear();
  lbl_resultado_->hide();
}

// Empties the page first, because _ocioso also resets the subtitle and the strip that are filled
// in here. The strip begins at "Embarque", while the badge keeps its dash until mostrar runs for
// the first time.
void PaginaVoo::iniciado(const Json& info) {
  _ocioso();
  mudar_texto(lbl_voo_tit_, q(texto_campo(info, "numero") + "   " + texto_campo(info, "origem") +
                              " → " + texto_campo(info, "destino")));
  mudar_texto(lbl_voo_sub_,
              q(texto_campo(info, "matricula") + " · partida prevista " +
                hora_brasilia(texto_campo(info, "partida_local")) + " · chegada prevista " +
                hora_brasilia(texto_campo(info, "chegada_local"))));
  _desenhar_fases("Embarque");
  // Removes a disk warning left by an earlier flight.
  disco({});
}

// An empty reason clears and hides the warning. encerrado does not touch it, so it remains after a
// flight ends until this is called with no reason or another flight starts.
void PaginaVoo::disco(const QString& motivo) {
  mudar_texto(lbl_disco_, motivo.isEmpty() ? QString() : "⚠ Voo não salvo no disco: " + motivo);
  lbl_disco_->setVisible(!motivo.isEmpty());
}

// The result is written after _ocioso, which would otherwise clear and hide it. With no result the
// page simply goes idle, and with no colour the normal text colour is used.
void PaginaVoo::encerrado(const QString& resultado, const QString& cor) {
  mudar_texto(lbl_voo_tit_, TITULO_OCIOSO);
  _ocioso();
  if (resultado.isEmpty()) return;
  lbl_resultado_->setText(resultado);
  cor_texto(lbl_resultado_, cor.isEmpty() ? QString(TEXTO) : cor);
  lbl_resultado_->show();
}

// The two states are independent, so a caller can allow cancelling while sending is still
// disabled.
void PaginaVoo::botoes(bool enviar, bool cancelar) {
  bt_enviar_->habilitar(enviar);
  bt_cancelar_->habilitar(cancelar);
}

}  // namespace darevuze::ui
