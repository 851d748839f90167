/*
 * Runs one command per button from mouse presses, keys, shortcuts and outside clicks, which meet
 * in acionar(), where a disabled button stops them. The mouse, key and focus handlers hand what
 * they do not use to QWidget instead of QPushButton, so the push button's own press handling never
 * adds a second run. Colours take a separate path: state and pointer changes call pintar(), which
 * stores them for paintEvent(). The free functions measure labels and decide when and how the
 * focus outline shows.
 */
#include "ui/kit/botao.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"

namespace darevuze::ui {

EstiloBotao estilo_botao(const QString& nome) {
  if (nome == "secundario") return {"#EFE6DA", TEXTO, "#E2D5C5"};
  if (nome == "claro") return {CARTAO, VINHO, "#F6EEE6"};
  if (nome == "amarelo") return {AMARELO, ESCURO, "#F0B400"};
  return {VERMELHO, "white", VINHO};
}

QSize tamanho_de_rotulo(const QString& texto, const QFont& fonte, Qt::Alignment alinhamento,
                        int margem_x, int margem_y) {
  // A bare label measures the text exactly as the label did (its rounding of
  // fallback glyphs included); a styled label with inner margins adds them, and
  // when it is not centred across, also an indent of one "x".
  QLabel l(texto);
  l.setFont(fonte);
  l.setAlignment(alinhamento);
  // With the button's margins of 14 and 7, a centred text gains 28 pixels across and 14 down; the
  // indent applies only to left or right alignment.
  int extra = 2 * margem_x;
  if ((margem_x || margem_y) && (alinhamento & (Qt::AlignLeft | Qt::AlignRight)))
    extra += QFontMetrics(fonte).horizontalAdvance(u'x');
  return l.sizeHint() + QSize(extra, 2 * margem_y);
}

bool foco_por_teclado(Qt::FocusReason razao) {
  return razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason ||
         razao == Qt::ShortcutFocusReason;
}

bool contorno_ao_entrar(const QFocusEvent* e, bool antes) {
  const auto r = e->reason();
  // Window and popup reasons only carry the earlier state over; a mouse focus matches neither test
  // and gives false.
  return foco_por_teclado(r) ||
         (antes && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason));
}

bool contorno_ao_sair(const QFocusEvent* e, bool antes) {
  const auto r = e->reason();
  return antes && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason);
}

void desenhar_contorno_foco(QPainter& p, const QRect& r, const QColor& cor) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen caneta(cor, 2);
  caneta.setJoinStyle(Qt::MiterJoin);
  p.setPen(caneta);
  p.setBrush(Qt::NoBrush);
  // A 2-pixel pen straddles its path, so the path runs one pixel inside `r`; on the edge itself,
  // half the line would fall outside.
  p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
  p.restore();
}

namespace {
constexpr int MARGEM_X = 14;
constexpr int MARGEM_Y = 7;
}  // namespace

Botao::Botao(QWidget* pai, const QString& texto, std::function<void()> comando,
             const QString& estilo)
    : QPushButton(texto, pai), comando_(std::move(comando)), estilo_(estilo_botao(estilo)) {
  setFont(fonte_f(10, true));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Keeps a dialog from making this button its default just because it has the focus.
  setAutoDefault(false);
  // As a label: grows both ways in a layout.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  pintar(estilo_.fundo, estilo_.texto);
  // A press from elsewhere (a dialog's default button, a screen reader's action).
  connect(this, &QAbstractButton::clicked, this, [this] { acionar(); });
}

void Botao::habilitar(bool sim) {
  habilitado_ = sim;
  setEnabled(sim);
  if (sim) {
    pintar(estilo_.fundo, estilo_.texto);
    setCursor(Qt::PointingHandCursor);
  } else {
    pintar(FUNDO_DESABILITADO, TEXTO_DESABILITADO);
    setCursor(Qt::ArrowCursor);
  }
}

// Call this after the final text is set: QAbstractButton::setText() replaces the shortcut,
// clearing it when the text holds no mnemonic. Prepending keeps the Alt key first in the tooltip,
// whatever keys tecla() added before.
void Botao::atalho(QChar letra) {
  const QKeySequence k(Qt::ALT | Qt::Key(letra.toUpper().unicode()));
  setShortcut(k);
  teclas_.prepend(k.toString(QKeySequence::NativeText));
  _dica();
}

void Botao::tecla(const QKeySequence& k) {
  // The button owns the shortcut, so both are deleted together.
  auto* s = new QShortcut(k, this);
  connect(s, &QShortcut::activated, this, [this] { acionar(); });
  teclas_.append(k.toString(QKeySequence::NativeText));
  _dica();
}

// Rebuilds the tooltip from the current text and every key so far. Symbols at either end are
// stripped: "↻ Atualizar" with F5 gives "Atualizar (F5)".
void Botao::_dica() {
  QString nome = text();
  while (!nome.isEmpty() && !nome.front().isLetterOrNumber()) nome.remove(0, 1);
  while (!nome.isEmpty() && !nome.back().isLetterOrNumber()) nome.chop(1);
  setToolTip(QStringLiteral("%1 (%2)").arg(nome, teclas_.join(QStringLiteral(", "))));
}

QSize Botao::sizeHint() const {
  const QString chave = font().key();
  // Measuring builds a QLabel, so the result is kept until the text or font changes. The size
  // starts out invalid, which forces the first measurement.
  if (medido_texto_ != text() || medida_fonte_ != chave || !medida_.isValid()) {
    medido_texto_ = text();
    medida_fonte_ = chave;
    medida_ = tamanho_de_rotulo(text(), font(), Qt::AlignCenter, MARGEM_X, MARGEM_Y);
  }
  return medida_;
}

void Botao::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(fundo_));
  p.setPen(QColor(cor_));
  p.setFont(font());
  p.drawText(rect().adjusted(MARGEM_X, MARGEM_Y, -MARGEM_X, -MARGEM_Y), Qt::AlignCenter, text());
  if (contorno()) desenhar_contorno_foco(p, rect(), QColor(cor_));
}

// QPushButton's handler is not called for the left button, so no clicked signal follows on release
// and the command runs once per press.
void Botao::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  e->accept();
  acionar();
}

void Botao::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
}

void Botao::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
      // The keypad's Enter carries KeypadModifier and still counts; with another modifier, such as
      // Ctrl, the key is passed on.
      if (e->modifiers() & ~Qt::KeypadModifier) break;
      e->accept();
      // Repeats are accepted but ignored, so holding the key down runs the command once.
      if (!e->isAutoRepeat()) acionar();
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

void Botao::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

bool Botao::event(QEvent* e) {
  // Alt+letter: the press, as a click is.
  if (e->type() == QEvent::Shortcut) {
    // Handled here rather than in QPushButton, whose animated click would come later.
    acionar();
    return true;
  }
  return QPushButton::event(e);
}

void Botao::focusInEvent(QFocusEvent* e) {
  // The flag feeds back into itself. Tab sets it; switching to another window and back keeps it;
  // losing the focus to a mouse click elsewhere clears it. While the window is away the flag may
  // stay true, but contorno() also asks for hasFocus().
  foco_teclado_ = contorno_ao_entrar(e, foco_teclado_);
  update();
  QWidget::focusInEvent(e);
}

void Botao::focusOutEvent(QFocusEvent* e) {
  foco_teclado_ = contorno_ao_sair(e, foco_teclado_);
  update();
  QWidget::focusOutEvent(e);
}

void Botao::acionar() {
  if (habilitado_ && comando_) comando_();
}

void Botao::enterEvent(QEnterEvent* e) {
  if (habilitado_) pintar(estilo_.sob_cursor, estilo_.texto);
  QWidget::enterEvent(e);
}

void Botao::leaveEvent(QEvent* e) {
  if (habilitado_)
    pintar(estilo_.fundo, estilo_.texto);
  else
    pintar(FUNDO_DESABILITADO, TEXTO_DESABILITADO);
  QWidget::leaveEvent(e);
}

void Botao::pintar(const QString& fundo, const QString& cor) {
  // Avoids repaints when nothing changes. The constructor's call always gets past this, since both
  // colours start empty.
  if (fundo_ == fundo && cor_ == cor) return;
  fundo_ = fundo;
  cor_ = cor;
  update();
}

}  // namespace darevuze::ui
