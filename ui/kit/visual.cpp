#include "ui/kit/visual.h"

#include <QShortcut>
#include <atomic>

namespace darevuze::ui {

void pintar_fundo(QWidget* w, const QString& cor) {
  if (w->objectName().isEmpty()) {
    static std::atomic<unsigned> n{0};
    w->setObjectName(QStringLiteral("fundo_%1").arg(++n));
  }
  w->setAttribute(Qt::WA_StyledBackground, true);
  // The sheet selects by object name, so a name given after this call would leave the background
  // unpainted.
  w->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(w->objectName(), cor));
}

QLabel* rotulo(QWidget* pai, const QString& texto, const QFont& fonte, const QString& cor) {
  auto* r = new QLabel(texto, pai);
  // Texts from the site, the plan or the logbook land here: never as HTML, so
  // a reply holding markup or a link shows its characters and opens nothing.
  r->setTextFormat(Qt::PlainText);
  r->setFont(fonte);
  cor_texto(r, cor);
  return r;
}

void mudar_texto(QLabel* r, const QString& texto) {
  if (r->text() != texto) r->setText(texto);
}

void cor_texto(QLabel* r, const QString& cor) {
  r->setProperty("cor", cor);
  const QString fundo = r->property("fundo").toString();
  const QString folha =
      fundo.isEmpty() ? QStringLiteral("QLabel { color: %1; }").arg(cor)
                      : QStringLiteral("QLabel { color: %1; background: %2; }").arg(cor, fundo);
  // A new style sheet polishes the label again and lays its window out again:
  // the status line gets the same colour every second in flight.
  if (r->styleSheet() != folha) r->setStyleSheet(folha);
}

QString cor_de(const QLabel* r) {
  return r->property("cor").toString();
}

QWidget* primeiro_foco(QWidget* dentro) {
  for (QWidget* w = dentro->nextInFocusChain(); w && w != dentro; w = w->nextInFocusChain()) {
    if (!dentro->isAncestorOf(w)) continue;
    if (w->isVisibleTo(dentro->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}

void fechar_com_esc(QWidget* w) {
  auto* s = new QShortcut(QKeySequence(Qt::Key_Escape), w);
  QObject::connect(s, &QShortcut::activated, w, &QWidget::close);
}

QVBoxLayout* coluna(QWidget* w, int espaco, const QMargins& margens) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(margens);
  l->setSpacing(espaco);
  return l;
}

// The scroll area takes ownership of `conteudo`, whatever parent it had.
QScrollArea* rolagem(QWidget* pai, QWidget* conteudo) {
  auto* r = new QScrollArea(pai);
  r->setFrameShape(QFrame::NoFrame);
  r->setWidgetResizable(true);
  r->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  r->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  r->setWidget(conteudo);
  r->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: 0; }"));
  r->viewport()->setAutoFillBackground(false);
  // setWidget turns background filling on for the content, so this has to follow it for the
  // parent's background to show through.
  conteudo->setAutoFillBackground(false);
  return r;
}

QHBoxLayout* linha(QWidget* w, int espaco, const QMargins& margens) {
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(margens);
  l->setSpacing(espaco);
  return l;
}

}  // namespace darevuze::ui
