#include "ui/dialogos.h"

#include <QMessageBox>

namespace darevuze::ui {

namespace {
const QString TITULO = QStringLiteral("Darevuze");
}

bool DialogosQt::perguntar_sim_nao(QWidget* pai, const QString& texto) {
  return QMessageBox::question(pai, TITULO, texto, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

Dialogos::Resposta DialogosQt::perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto) {
  switch (QMessageBox::question(pai, TITULO, texto,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return Resposta::sim;
    case QMessageBox::No:
      return Resposta::nao;
    default:
      return Resposta::cancelar;
  }
}

void DialogosQt::informar(QWidget* pai, const QString& texto) {
  QMessageBox::information(pai, TITULO, texto);
}

void DialogosQt::erro(QWidget* pai, const QString& texto) { QMessageBox::critical(pai, TITULO, texto); }

}  // namespace darevuze::ui
