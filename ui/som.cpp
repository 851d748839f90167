/*
 * Picks the notification beep at compile time: Win32 on Windows, Qt elsewhere.
 */
#include "ui/som.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QApplication>
#endif

namespace darevuze::ui {

bool tocar_aviso() {
#ifdef _WIN32
  return MessageBeep(MB_OK) != 0;
#else
  QApplication::beep();
  return true;
#endif
}

}  // namespace darevuze::ui
