/*
 * Stacks a caption over a combo box in one block, and gives the box the caption as its accessible
 * name.
 */
#include "ui/kit/combo.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

ComboLegenda combo_com_legenda(QWidget* pai, const QString& legenda, int caracteres) {
  auto* bloco = new QWidget(pai);
  auto* l = coluna(bloco, 3);
  l->addWidget(rotulo(bloco, legenda, fonte_f(9), SUAVE));
  auto* c = new QComboBox(bloco);
  c->setAccessibleName(legenda);
  c->setEditable(false);
  c->setFont(fonte_f(10));
  c->setMinimumContentsLength(caracteres);
  // Width follows `caracteres`, not the items, so filling the list later does not resize the box.
  // The minimum counts at most 10 characters: asking for 24 still allows shrinking to 10 average
  // widths plus 30 pixels.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // That wide where there is room; narrower in a small window.
  c->setMinimumWidth(QFontMetrics(c->font()).averageCharWidth() * std::min(caracteres, 10) + 30);
  l->addWidget(c);
  return {bloco, c};
}

}  // namespace darevuze::ui
