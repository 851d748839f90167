/*
 * Builds a proxy over Qt's Fusion style that answers one hint itself and passes every other hint
 * on to the base class.
 */
#include "ui/kit/estilo_darevuze.h"

#include <QStyleFactory>

namespace darevuze::ui {

EstiloDarevuze::EstiloDarevuze() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int EstiloDarevuze::styleHint(StyleHint dica, const QStyleOption* opcao, const QWidget* w,
                              QStyleHintReturn* retorno) const {
  if (dica == SH_LineEdit_PasswordCharacter) return 0x2022;
  return QProxyStyle::styleHint(dica, opcao, w, retorno);
}

}  // namespace darevuze::ui
