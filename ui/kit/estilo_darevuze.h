#pragma once

#include <QProxyStyle>

namespace darevuze::ui {

// Fusion, the plain flat theme, with masked entries showing "•". The mask lives
// here because a style sheet's password character is lost on widgets whose
// ancestors carry style sheets of their own. Window thread only.
class EstiloDarevuze : public QProxyStyle {
 public:
  EstiloDarevuze();
  int styleHint(StyleHint dica, const QStyleOption* opcao = nullptr, const QWidget* w = nullptr,
                QStyleHintReturn* retorno = nullptr) const override;
};

}  // namespace darevuze::ui
