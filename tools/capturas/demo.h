#pragma once

// Demo data for the screenshots and the screen-size tests: a connected pilot with
// reservations, a day's timetable with every case of the booking page, trips, a
// briefing with its weather, the history, the statistics and a flight's detail.
// Nothing here calls the site.

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "site/mensagens.h"

namespace darevuze::ui {

class App;

// The private folder `pasta` as APPDATA, whatever characters its path holds,
// before the window is built.
void apontar_appdata(const QString& pasta);

Json perfil_demo();
std::vector<site::VooHorario> voos_demo();
std::vector<site::Viagem> viagens_demo();
Json briefing_demo();
std::map<std::string, Json> metar_demo();
Json historico_demo();
Json estatisticas_demo();
Json detalhe_demo();

// Three flights of the pilot's logbook in the application-data folder: graded,
// under review after the failing test flight, and cancelled in cruise. Flown by
// the worker on a virtual clock. Before the window is built.
void encher_diario();

// Signs `app` in on a key that stays in memory and fills the pages with the data
// above, as if each had loaded. Window thread only.
void encher_janela(App& app);
// The briefing page with the demo plan and its weather. Window thread only.
void encher_briefing(App& app);

}  // namespace darevuze::ui
