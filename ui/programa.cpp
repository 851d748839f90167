#include "ui/programa.h"

#include <QApplication>
#include <QPointer>

#include "base/copia_unica.h"
#include "site/pastas.h"

namespace darevuze::ui {

int rodar_programa(OpcoesApp opcoes) {
  carregar_traducao_qt();
  if (!opcoes.dialogos) opcoes.dialogos = std::make_shared<DialogosQt>();
  const std::shared_ptr<Dialogos> dialogos = opcoes.dialogos;

  // Held until the program ends. A second copy would resume the same flight,
  // share its resume file and close its logbook record as not sent.
  const auto trava = site::ARQ_TRAVA();
  CopiaUnica copia = CopiaUnica::tomar(trava);
  if (copia.estado() == CopiaUnica::Estado::ocupada) {
    dialogos->informar(nullptr, QString::fromUtf8(JA_ABERTO));
    // After the box, while this copy still is the one in front and may hand that over.
    trazer_copia_para_frente(trava, "Darevuze — ");
    return 0;
  }

  // Without the lock two copies could resume and write one flight: refused,
  // with what stands in the way.
  if (copia.estado() == CopiaUnica::Estado::indisponivel) {
    dialogos->erro(nullptr,
                   QString::fromUtf8(SEM_TRAVA).arg(QString::fromStdString(copia.motivo())));
    return 1;
  }

  QPointer<App> app = new App(std::move(opcoes));
  app->setAttribute(Qt::WA_DeleteOnClose);
  app->show();
  const int rc = QApplication::exec();
  delete app.data();
  return rc;
}

}  // namespace darevuze::ui
