/*
 * Produces the window's style sheet by filling the numbered places of a raw string with palette
 * colours.
 */
#include "ui/kit/estilos.h"

#include "ui/kit/paleta.h"

namespace darevuze::ui {

QString estilos() {
  // The arguments fill the places in order: %1 is CARTAO, %2 TEXTO, %3 BORDA and %4 SUAVE,
  // wherever they recur. The scroll bar's 14px top and bottom margins leave room for the two 14px
  // buttons, so those figures change together. Its arrows are boxes of no size: the side borders
  // take the background colour and vanish, which leaves the 5px border in %4 as a triangle.
  return QStringLiteral(R"(
QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 6px; }
QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 5px; }
QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: #F9D9B8; selection-color: %2; }
QCheckBox { background: %1; color: %2; }
QTreeView { background: %1; color: %2; border: 1px solid %3; outline: 0; }
QTreeView::item { border: 0; padding-left: 4px; }
QTreeView::item:selected { background: #F9D9B8; color: %2; }
QHeaderView { background: #F3ECE3; border: 0; }
QHeaderView::section { background: #F3ECE3; color: %4; font-weight: bold; font-size: 9pt; border: 0; padding: 5px 6px; }
QHeaderView::section:hover { background: #EDE3D7; }
QScrollBar:vertical { background: %1; border: 1px solid %1; width: 14px; margin: 14px 0 14px 0; }
QScrollBar::handle:vertical { background: #EDE3D7; min-height: 24px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: %1; }
QScrollBar::sub-line:vertical { subcontrol-origin: margin; subcontrol-position: top; height: 14px; background: %1; border: 0; }
QScrollBar::add-line:vertical { subcontrol-origin: margin; subcontrol-position: bottom; height: 14px; background: %1; border: 0; }
QScrollBar::up-arrow:vertical { width: 0; height: 0; border-left: 4px solid %1; border-right: 4px solid %1; border-bottom: 5px solid %4; }
QScrollBar::down-arrow:vertical { width: 0; height: 0; border-left: 4px solid %1; border-right: 4px solid %1; border-top: 5px solid %4; }
)")
      .arg(CARTAO, TEXTO, BORDA, SUAVE);
}

}  // namespace darevuze::ui
