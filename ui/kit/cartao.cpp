/*
 * Builds the frame, optional title and padded body of a card, stacked in one column, and hands
 * back the frame and body for the caller to place and fill.
 */
#include "ui/kit/cartao.h"

#include <QLabel>

#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

Cartao cartao(QWidget* pai, const QString& titulo) {
  auto* fora = new QFrame(pai);
  // The style sheet selects by this name. A QLabel is a QFrame too, so a plain QFrame rule would
  // also put a border on the title.
  fora->setObjectName("cartao");
  fora->setAttribute(Qt::WA_StyledBackground, true);
  fora->setStyleSheet(
      QStringLiteral("QFrame#cartao { background: %1; border: 1px solid %2; }").arg(CARTAO, BORDA));
  // The style sheet's border makes the frame's own 1-pixel margin.
  auto* lay = coluna(fora);
  if (!titulo.isEmpty()) {
    auto* t = rotulo(fora, titulo.toUpper(), fonte_f(9, true), SUAVE);
    t->setObjectName("cartao_titulo");
    t->setContentsMargins(14, 10, 14, 0);
    t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(t);
  }
  auto* corpo = new QWidget(fora);
  corpo->setObjectName("cartao_corpo");
  corpo->setContentsMargins(14, 6, 14, 12);
  lay->addWidget(corpo, 1);
  return {fora, corpo};
}

}  // namespace darevuze::ui
