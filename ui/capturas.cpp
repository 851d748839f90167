/*
 * Renders the program's screens to PNG files without a real account. A demo profile is built as
 * JSON and parsed like a site reply, then one App window is taken through the login screen, each
 * menu page and the settings dialog, and each is grabbed in turn. A failed save is printed and
 * remembered but does not stop the remaining pictures; it only turns the exit code into 1.
 */
#include "ui/capturas.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include "ui/app.h"
#include "ui/dialogo_config.h"

namespace darevuze::ui {

namespace {

// A connected pilot with a few reservations, one of them a leg of a longer flight.
Json perfil_demo() {
  // Most parameters are plain strings, so a swapped pair compiles silently. Note that `perna`
  // comes before `pernas`, and that `local` and `utc` are the departure while `chegada` is the
  // local arrival. `modelo` and `dist` are Json so that a reservation can carry null there.
  auto reserva = [](int id, const char* numero, int perna, int pernas, const char* data, const char* local,
                    const char* utc, const char* chegada, const char* o, const char* co, const char* d,
                    const char* cd, const char* mat, Json modelo, const char* tipo, int min, Json dist) {
    Json r = {{"id", id}, {"numero", numero}, {"pernas", pernas}, {"perna", perna}, {"data_voo", data},
              {"partida_local", local}, {"partida_utc", utc}, {"chegada_local", chegada}, {"origem", o},
              {"destino", d}, {"cidade_origem", co}, {"cidade_destino", cd}, {"matricula", mat},
              {"modelo", modelo}, {"icao_tipo", tipo}, {"duracao_min", min}, {"distancia_nm", dist}};
    return r;
  };
  Json p = {{"piloto", {{"nome", "Ana Duarte"}, {"codigo", "ZIV001"}}},
            {"patente", "Primeira Oficial"},
            {"proxima_patente", {{"nome", "Comandante"}, {"horas", 150}}},
            {"horas", 112.5},
            {"voos_aprovados", 48},
            {"simbrief_usuario", "anaduarte"},
            {"reservas", Json::array()}};
  p["reservas"].push_back(reserva(101, "ZAV1204", 1, 1, "2025-03-07", "18:30", "2025-03-07 21:30:00", "19:45",
                                  "SBGR", "São Paulo", "SBRJ", "Rio de Janeiro", "PR-ZVA", "Airbus A320neo",
                                  "A20N", 75, 199.6));
  // Leg 2 of 3, with a null model, so the pages are drawn with only the type code AT76 to go by.
  p["reservas"].push_back(reserva(102, "ZAV3310", 2, 3, "2025-03-08", "07:10", "2025-03-08 10:10:00", "08:55",
                                  "SBCF", "Belo Horizonte", "SBBR", "Brasília", "PR-ZVT", nullptr, "AT76", 105,
                                  Json(324)));
  p["reservas"].push_back(reserva(103, "ZAV0907", 1, 1, "2025-03-09", "22:40", "2025-03-10 01:40:00", "01:15",
                                  "SBPA", "Porto Alegre", "SBRF", "Recife", "PR-ZVM", "Boeing 737 MAX 8", "B38M",
                                  215, Json(1652.4)));
  // The sparse case: an empty origin city, an empty model and a null distance.
  p["reservas"].push_back(reserva(104, "ZAV5021", 1, 1, "2025-03-11", "12:00", "2025-03-11 15:00:00", "12:50",
                                  "SBSP", "", "SBKP", "Campinas", "PR-ZVC", "", "C408", 50, nullptr));
  return p;
}

// Posted events are delivered first so that pending layout work is done before the grab. The
// result line is printed on success and failure alike, with "falhou: " in front when the file
// could not be written.
bool salvar(QWidget* w, const QDir& dir, const QString& nome, QTextStream& out) {
  QCoreApplication::sendPostedEvents();
  const QPixmap pm = w->grab();
  const QString arq = dir.filePath(nome + ".png");
  const bool ok = pm.save(arq, "PNG");
  out << (ok ? "" : "falhou: ") << arq << " (" << pm.width() << " x " << pm.height() << ")\n";
  return ok;
}

}  // namespace

int capturar(const QString& pasta) {
  QTextStream out(stdout);
  QDir dir(pasta);
  // Creates the folder itself with its missing parents; one that already exists counts as success.
  if (!dir.mkpath(".")) {
    out << "não consegui criar " << pasta << "\n";
    return 1;
  }
  // A private, empty configuration: no stored key, so nothing connects.
  QTemporaryDir dados;
  // Set before App is constructed, so that lookups of APPDATA from there on find the temporary
  // folder. `dados` is declared before `app` and therefore destroyed after it, which keeps the
  // folder in place for the window's whole life.
  qputenv("APPDATA", dados.path().toLocal8Bit());

  App app;
  app.cfg.erase("chave");
  app.resize(1120, 760);
  app.show();
  app.mostrar_tela("login");
  bool ok = salvar(&app, dir, "login", out);

  app.mostrar_tela("principal");
  app._conectado(site::ler_perfil(perfil_demo()));
  app.log("Exemplo de uma linha de registro bem comprida, para ver como a barra de status corta o texto quando ele passa de cento e dez caracteres.");
  for (const auto& p : PAGINAS) {
    app.ir(QString::fromUtf8(p.chave));
    // salvar stands on the left of && so that it runs even after an earlier failure; the other way
    // round, one bad file would skip the rest.
    ok = salvar(&app, dir, QStringLiteral("pagina_%1").arg(p.chave), out) && ok;
  }
  app.ir("inicio");

  app.configuracoes();
  if (auto* d = app.dialogo_config()) {
    QCoreApplication::sendPostedEvents();
    ok = salvar(d, dir, "configuracoes", out) && ok;
    d->close();
  }
  return ok ? 0 : 1;
}

}  // namespace darevuze::ui
