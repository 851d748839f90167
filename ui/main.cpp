/*
 * Creates the Qt application, then hands its parsed arguments to rodar_programa, whose result
 * becomes the exit code.
 */
#include <QApplication>

#include "ui/programa.h"

int main(int argc, char** argv) {
  QApplication qa(argc, argv);
  return darevuze::ui::rodar_programa(darevuze::ui::ler_linha_comando(QApplication::arguments()));
}
