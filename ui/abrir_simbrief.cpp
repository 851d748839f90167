/*
 * Builds the dispatch link from a reservation and hands it to the desktop's browser; a missing
 * reservation or a failed link ends in a box and an early return, so the closing log line follows
 * only an open request.
 */
#include "ui/abrir_simbrief.h"

#include <QDesktopServices>
#include <QUrl>
#include <exception>
#include <string>

#include "site/simbrief.h"
#include "ui/dialogos.h"

namespace darevuze::ui {

void abrir_simbrief(QWidget* janela, Dialogos& dialogos, const Registrar& log,
                    const std::optional<site::Reserva>& r) {
  if (!r) {
    dialogos.informar(janela, QStringLiteral("Escolha uma reserva."));
    return;
  }
  // Declared outside the try, since the browser call after it needs the address.
  std::string endereco;
  try {
    endereco = site::endereco_simbrief(*r);
  } catch (const std::exception& e) {
    const QString msg = QString::fromUtf8(e.what());
    log(QStringLiteral("Erro: ") + msg);
    dialogos.erro(janela, msg);
    return;
  }
  // Already encoded: the browser gets the query byte for byte.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(endereco)));
  log(QString::fromUtf8(SIMBRIEF_ABERTO));
}

}  // namespace darevuze::ui
