#pragma once

#include <QComboBox>
#include <QString>

namespace darevuze::ui {

// A read-only combo box under its caption (F 9, SUAVE). Callers place `bloco`.
struct ComboLegenda {
  QWidget* bloco;
  QComboBox* combo;
};

// `caracteres` is the box's width in average characters. Window thread only.
ComboLegenda combo_com_legenda(QWidget* pai, const QString& legenda, int caracteres);

}  // namespace darevuze::ui
