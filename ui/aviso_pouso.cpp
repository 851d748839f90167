/*
 * Builds the notice in its constructor, places it and starts its closing timer, so creating the
 * object is all a caller does. Qt deletes the window once it closes, whether a left click or the
 * timer closed it, so a pointer kept elsewhere goes stale by itself.
 */
#include "ui/aviso_pouso.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "tracker/rastreador.h"
#include "ui/janela_solta.h"
#include "ui/kit/acessivel.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

AvisoPouso::AvisoPouso(QWidget* janela, long long fpm) : QWidget(nullptr, JANELA_SOLTA) {
  prender_a_janela(this, janela);
  setObjectName("aviso_pouso");
  setAttribute(Qt::WA_DeleteOnClose);
  const auto [nome, cor] = rastreio::classe_pouso(static_cast<double>(fpm));
  // The colour comes with its own length, so the size goes along rather than counting on a
  // terminating zero.
  cor_ = QString::fromUtf8(cor.data(), static_cast<int>(cor.size()));
  // The class colour frames the card by 3 pixels.
  pintar_fundo(this, cor_);
  auto* lay = coluna(this, 0, {3, 3, 3, 3});
  auto* cartao = new QFrame(this);
  pintar_fundo(cartao, CARTAO);
  auto* lc = coluna(cartao, 2, {22, 14, 22, 14});
  auto* titulo = rotulo(cartao, "POUSO", fonte_f(9, true), SUAVE);
  taxa_ = rotulo(cartao, QStringLiteral("-%1 fpm").arg(fpm), fonte_f(26, true),
                 cor_texto_classe(cor, true));
  classe_ = rotulo(cartao, QString::fromUtf8(nome.data(), static_cast<int>(nome.size())),
                   fonte_f(13, true), TEXTO);
  for (QLabel* r : {titulo, taxa_, classe_}) {
    r->setAlignment(Qt::AlignCenter);
    lc->addWidget(r);
  }
  lay->addWidget(cartao);
  // The centring below reads width(), so the size must be settled first: 200 wide on a 1920 screen
  // at x 0 gives x 860.
  adjustSize();

  const QScreen* tela =
      janela && janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
  const QRect g = tela ? tela->geometry() : QRect(0, 0, 1280, 720);
  move(g.x() + g.width() / 2 - width() / 2, g.y() + 60);
  // Tied to the notice: a notice closed earlier takes its timer with it.
  QTimer::singleShot(DURACAO_MS, this, &QWidget::close);
  show();
}

void AvisoPouso::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  e->accept();
  close();
}

}  // namespace darevuze::ui
