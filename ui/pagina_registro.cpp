/*
 * Builds the log page: a read-only text box with a row of buttons under it and a cost line that
 * stays hidden until it has text. Lines arrive through acrescentar and live only in the text box,
 * which is also what copiar reads. The folder and package buttons run the actions given to the
 * constructor.
 */
#include "ui/pagina_registro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

PaginaRegistro::PaginaRegistro(QWidget* pai, AcoesRegistro acoes) : QFrame(pai) {
  setObjectName("pagina_registro");
  auto* lay = coluna(this);
  auto c = cartao(this);
  auto* lc = coluna(c.corpo, 8);
  texto_ = new QPlainTextEdit(c.corpo);
  texto_->setObjectName("registro_texto");
  texto_->setReadOnly(true);
  texto_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  texto_->setFont(fonte_consolas(9));
  texto_->setFrameShape(QFrame::NoFrame);
  texto_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: #FBF8F4; color: %1; border: 0; }").arg(TEXTO));
  lc->addWidget(texto_, 1);

  auto* barra = new QWidget(c.corpo);
  auto* lb = linha(barra, 8);
  // Buttons appear from left to right in the order of these calls; the button's text doubles as
  // its accessible name.
  auto botao = [&](const QString& texto, const char* nome, std::function<void()> f) {
    auto* b = new Botao(barra, texto, std::move(f), "secundario");
    b->setObjectName(nome);
    b->setAccessibleName(texto);
    lb->addWidget(b);
    return b;
  };
  bt_copiar_ = botao("Copiar", "registro_copiar", [this] { copiar(); });
  bt_pasta_ = botao("Abrir pasta de registros", "registro_pasta", acoes.abrir_pasta);
  bt_pacote_ = botao("Criar pacote para o suporte…", "registro_pacote", acoes.criar_pacote);
  lb->addStretch(1);
  custo_ = rotulo(barra, "", fonte_f(9), SUAVE);
  custo_->setObjectName("registro_custo");
  custo_->hide();
  lb->addWidget(custo_);
  lc->addWidget(barra);
  lay->addWidget(c.fora);
}

// The view jumps to the newest line even when the reader had scrolled up.
void PaginaRegistro::acrescentar(const QString& linha) {
  texto_->appendPlainText(linha);
  texto_->verticalScrollBar()->setValue(texto_->verticalScrollBar()->maximum());
}

void PaginaRegistro::copiar() {
  QGuiApplication::clipboard()->setText(texto_->toPlainText());
}

// The text is also set as the accessible name, so both change together.
void PaginaRegistro::mostrar_custo(const QString& texto) {
  custo_->setText(texto);
  custo_->setAccessibleName(texto);
  custo_->setVisible(!texto.isEmpty());
}

}  // namespace darevuze::ui
