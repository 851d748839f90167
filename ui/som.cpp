#include "ui/som.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QApplication>
#endif

namespace darevuze::ui {

void tocar_aviso() {
#ifdef _WIN32
  MessageBeep(MB_OK);  // a failure is silence, nothing more
#else
  QApplication::beep();
#endif
}

}  // namespace darevuze::ui
