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

void DialogosQt::informar(QWidget* pai, const QString& texto) {
  QMessageBox::information(pai, TITULO, texto);
}

void DialogosQt::erro(QWidget* pai, const QString& texto) { QMessageBox::critical(pai, TITULO, texto); }

}  // namespace darevuze::ui
