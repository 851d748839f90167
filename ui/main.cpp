#include <QApplication>
#include <QPointer>

#include "ui/app.h"
#include "ui/dialogos.h"

int main(int argc, char** argv) {
  QApplication qa(argc, argv);
  darevuze::ui::carregar_traducao_qt();
  QPointer<darevuze::ui::App> app =
      new darevuze::ui::App(darevuze::ui::ler_linha_comando(QApplication::arguments()));
  app->setAttribute(Qt::WA_DeleteOnClose);
  app->show();
  const int rc = QApplication::exec();
  delete app.data();
  return rc;
}
