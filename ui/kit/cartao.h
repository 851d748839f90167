#pragma once

#include <QFrame>
#include <QString>

namespace darevuze::ui {

// A white card with a 1-pixel border; callers place `fora` and fill `corpo`.
struct Cartao {
  QFrame* fora;
  QWidget* corpo;  // plain widget: its contents margins hold the padding
};

// Without a title the body starts right under the border. Window thread only.
Cartao cartao(QWidget* pai, const QString& titulo = {});

}  // namespace darevuze::ui
