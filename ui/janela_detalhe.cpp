/*
 * Formats one filed flight and shows it in a window of its own. textos_detalhe makes all the
 * strings without touching a widget; the constructor calls it once and stacks headline, summary,
 * the optional comment box and the occurrences. linha_ocorrencia and vista_ocorrencias also serve
 * the diary window, so a change to either shows in both.
 */
#include "ui/janela_detalhe.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

constexpr int LARGURA_COMENTARIO = 520;

// The occurrences: 72 characters by 16 lines to start with, growing with the window.
class VistaOcorrencias : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;
  // Measured in the font set at the time of the call, with the scroll bar's width added so that it
  // doesn't eat into the 72 characters. It is only a hint: layouts may still shrink or stretch the
  // view.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {
        72 * fm.averageCharWidth() + m.left() + m.right() + verticalScrollBar()->sizeHint().width(),
        16 * fm.lineSpacing() + m.top() + m.bottom()};
  }
};

}  // namespace

TextosDetalhe textos_detalhe(const site::DetalheVoo& d) {
  const site::ResumoVoo& v = d.voo;
  TextosDetalhe t;
  t.titulo = v.numero + " " + v.origem + " → " + v.destino;
  t.manchete = v.numero + "  " + v.origem + " → " + v.destino;

  // The rate is printed from the raw JSON, as the site sent it, while the typed field only tells
  // whether it is zero. The minus sign is written here, so 180 reads "pouso -180 fpm".
  const Json& taxa = campo(v.bruto, "taxa_pouso_fpm");
  // A missing duration stays missing on its way to hm, instead of turning into zero minutes.
  const std::optional<double> minutos =
      v.minutos_voo ? std::optional<double>(static_cast<double>(*v.minutos_voo)) : std::nullopt;
  t.resumo = rotulo(STATUS, v.status) + " · nota " + texto_enviado(v.nota) + " · " + hm(minutos) +
             " · " + milhar(v.distancia_nm) + " nm · pouso -" +
             (v.taxa_pouso_fpm != 0 ? texto_enviado(taxa) : "0") + " fpm";

  // An empty comment counts as none, which keeps the window from drawing an empty box.
  if (v.comentario_admin && !v.comentario_admin->empty())
    t.comentario = "Administração: " + *v.comentario_admin;

  for (const auto& e : d.eventos)
    t.linhas.push_back(linha_ocorrencia(e.t.value_or(""), e.tipo, e.texto, e.penalidade));
  return t;
}

LinhaOcorrencia linha_ocorrencia(std::string_view t, const std::string& tipo,
                                 const std::string& texto, long long penalidade) {
  // An event the site sent without a time reads without one: no lone "Z".
  const std::string hora = hora_z(hora_utc(t));
  std::string l = (hora.empty() ? "" : hora + "  ") + texto;
  // The penalty comes as a positive number and the sign is added here; zero adds nothing.
  if (penalidade != 0) l += "  (-" + std::to_string(penalidade) + ")";
  return {std::move(l), tipo == "alerta"};
}

QTextEdit* vista_ocorrencias(QWidget* pai, const std::vector<LinhaOcorrencia>& linhas) {
  auto* v = new VistaOcorrencias(pai);
  v->setObjectName("detalhe_ocorrencias");
  v->setFont(fonte_f(9));
  v->setFrameShape(QFrame::NoFrame);
  v->setLineWrapMode(QTextEdit::WidgetWidth);
  v->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  v->setStyleSheet(
      QStringLiteral("QTextEdit { background: #FBF8F4; color: %1; border: 0; padding: 6px 8px; }")
          .arg(TEXTO));
  // Inserted as plain text with a format, not as HTML, so any "<" or "&" in an event's text shows
  // as it is.
  QTextCursor c(v->document());
  QTextCharFormat normal, alerta;
  normal.setForeground(QColor(TEXTO));
  alerta.setForeground(QColor(VERMELHO));
  for (const auto& l : linhas) c.insertText(q(l.texto) + "\n", l.alerta ? alerta : normal);
  v->setReadOnly(true);
  // The view's own cursor was pushed along by the insertions; this puts it, and the scrolling,
  // back at the first line.
  v->moveCursor(QTextCursor::Start);
  return v;
}

JanelaDetalhe::JanelaDetalhe(QWidget* principal, const site::DetalheVoo& d)
    : QWidget(principal, Qt::Window) {
  setObjectName("janela_detalhe");
  // The window deletes itself, so it must be created with new, and pointers to it or its labels
  // end when it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  fechar_com_esc(this);
  const TextosDetalhe t = textos_detalhe(d);
  setWindowTitle(q(t.titulo));
  pintar_fundo(this, CARTAO);

  auto* lay = coluna(this, 0, {18, 14, 18, 14});
  manchete_ = rotulo(this, q(t.manchete), fonte_f(15, true), TEXTO);
  manchete_->setObjectName("detalhe_manchete");
  lay->addWidget(manchete_, 0, Qt::AlignLeft);
  lay->addSpacing(2);
  resumo_ = rotulo(this, q(t.resumo), fonte_f(10), SUAVE);
  resumo_->setObjectName("detalhe_resumo");
  lay->addWidget(resumo_, 0, Qt::AlignLeft);
  lay->addSpacing(8);

  if (t.comentario) {
    auto* caixa = new QFrame(this);
    caixa->setObjectName("detalhe_caixa_comentario");
    pintar_fundo(caixa, "#FFF4D6");
    auto* lc = linha(caixa, 0, {10, 6, 10, 6});
    comentario_ = rotulo(caixa, q(*t.comentario), fonte_f(10), TEXTO);
    comentario_->setObjectName("detalhe_comentario");
    comentario_->setWordWrap(true);
    // Lines break at 520 pixels; a shorter comment keeps its own width.
    const int natural =
        QFontMetrics(comentario_->font()).horizontalAdvance(comentario_->text()) + 1;
    // A wrapping label would otherwise choose its own width. A text 300 pixels wide gets 301, one
    // of 900 gets 520 and wraps; the extra pixel keeps a text that just fits from breaking.
    comentario_->setFixedWidth(std::min(natural, LARGURA_COMENTARIO));
    comentario_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lc->addWidget(comentario_);
    // Takes up the rest of the box, so a short comment stays at the left while the background
    // spans the window.
    lc->addStretch(1);
    lay->addWidget(caixa);
    lay->addSpacing(8);
  }

  ocorrencias_ = vista_ocorrencias(this, t.linhas);
  // The only stretching item of the column: extra height goes to the occurrences.
  lay->addWidget(ocorrencias_, 1);
}

}  // namespace darevuze::ui
