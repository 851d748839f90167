/*
 * Builds a card with a read-only text box that wraps at its width, and adds log lines at its end.
 */
#include "ui/pagina_registro.h"

#include <QScrollBar>

#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

PaginaRegistro::PaginaRegistro(QWidget* pai) : QFrame(pai) {
  setObjectName("pagina_registro");
  auto* lay = coluna(this);
  auto c = cartao(this);
  auto* lc = coluna(c.corpo);
  texto_ = new QPlainTextEdit(c.corpo);
  texto_->setObjectName("registro_texto");
  texto_->setReadOnly(true);
  texto_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  texto_->setFont(fonte_consolas(9));
  texto_->setFrameShape(QFrame::NoFrame);
  texto_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: #FBF8F4; color: %1; border: 0; }").arg(TEXTO));
  lc->addWidget(texto_);
  lay->addWidget(c.fora);
}

void PaginaRegistro::acrescentar(const QString& linha) {
  texto_->appendPlainText(linha);
  // The maximum is read after the append, so it counts the new line. The view jumps to the end
  // even if the reader had scrolled up.
  texto_->verticalScrollBar()->setValue(texto_->verticalScrollBar()->maximum());
}

}  // namespace darevuze::ui
