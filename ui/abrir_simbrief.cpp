#include "ui/abrir_simbrief.h"

#include <QDesktopServices>
#include <QUrl>
#include <exception>
#include <string>

#include "site/simbrief.h"
#include "ui/app.h"

namespace darevuze::ui {

void abrir_simbrief(App& app, const std::optional<site::Reserva>& r) {
  if (!r) {
    app.dialogos().informar(&app, QStringLiteral("Escolha uma reserva."));
    return;
  }
  std::string endereco;
  try {
    endereco = site::endereco_simbrief(*r);
  } catch (const std::exception& e) {
    const QString msg = QString::fromUtf8(e.what());
    app.log(QStringLiteral("Erro: ") + msg);
    app.dialogos().erro(&app, msg);
    return;
  }
  // Already encoded: the browser gets the query byte for byte.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(endereco)));
  app.log(QString::fromUtf8(SIMBRIEF_ABERTO));
}

}  // namespace darevuze::ui
