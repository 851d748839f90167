// The booking table of a 600-flight day: drawing it, and redrawing it when a
// filter changes, each with the paint of the rows in view. Both must stay well
// under 20 ms.
//
//   ninja bench_reservar && ./bench/ui/bench_reservar

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "site/mensagens.h"
#include "ui/app.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_reservar.h"

namespace {

using namespace darevuze;

constexpr int VOOS = 600;

// A busy day: fourteen airports, four types, every situation, one flight in
// five with three legs, the last fortieth in the next early morning.
std::vector<site::VooHorario> dia_cheio() {
  // The order matters: the loop below picks origin and destination by index, and the count of 14
  // is repeated there as the modulus.
  const std::array<std::pair<const char*, const char*>, 14> aeroportos{{{"SBGR", "Guarulhos"},
                                                                        {"SBSP", "São Paulo"},
                                                                        {"SBKP", "Campinas"},
                                                                        {"SBRJ", "Rio de Janeiro"},
                                                                        {"SBGL", "Rio de Janeiro"},
                                                                        {"SBBR", "Brasília"},
                                                                        {"SBCF", "Belo Horizonte"},
                                                                        {"SBPA", "Porto Alegre"},
                                                                        {"SBCT", "Curitiba"},
                                                                        {"SBSV", "Salvador"},
                                                                        {"SBRF", "Recife"},
                                                                        {"SBFZ", "Fortaleza"},
                                                                        {"SBBE", "Belém"},
                                                                        {"SBFL", "Florianópolis"}}};
  const std::array<const char*, 4> tipos{"C408", "AT76", "A20N", "B38M"};
  // "livre" appears twice so that half the rows have it. Types use the same i % 4, so each type
  // comes with one fixed situation: A20N is "reservado" on every row.
  const std::array<const char*, 4> situacoes{"livre", "livre", "reservado", "encerrado"};
  Json voos = Json::array();
  for (int i = 0; i < VOOS; ++i) {
    const auto& o = aeroportos[i % 14];
    // Origin and destination never coincide: that would need 4i + 3 to be a multiple of 14, and it
    // is odd. Row 0 goes from SBGR to index 3, SBRJ.
    const auto& d = aeroportos[(i * 5 + 3) % 14];
    const bool proxima = i >= VOOS - VOOS / 40;
    // The last 15 rows (585 to 599) leave between 04:05 and 04:19 on the next date; the others
    // leave between 05:00 and 23:19.
    const int minuto = proxima ? 60 + (i % 200) : 300 + (i * 7) % 1100;
    char hora[8], chegada[8], numero[16], mat[16];
    std::snprintf(hora, sizeof hora, "%02d:%02d", minuto / 60, minuto % 60);
    // The hour wraps at midnight: row 157 leaves at minute 1399, 23:19, and arrives at minute
    // 1494, shown as 00:54.
    std::snprintf(chegada, sizeof chegada, "%02d:%02d", (minuto + 95) / 60 % 24,
                  (minuto + 95) % 60);
    // Rows go in groups of five: the first three are legs of one flight and share its number, the
    // other two are flights of their own. Rows 5, 6 and 7 are all ZAV1005, then come ZAV1008 and
    // ZAV1009.
    std::snprintf(numero, sizeof numero, "ZAV%04d", 1000 + i / 5 * 5 + (i % 5 < 3 ? 0 : i % 5));
    std::snprintf(mat, sizeof mat, "PR-Z%02d", i % 40);
    const bool escala = i % 5 < 3;
    Json v = {{"numero", numero},         {"perna", escala ? i % 5 + 1 : 1},
              {"pernas", escala ? 3 : 1}, {"data_voo", proxima ? "2025-03-08" : "2025-03-07"},
              {"partida_local", hora},    {"chegada_local", chegada},
              {"origem", o.first},        {"cidade_origem", o.second},
              {"destino", d.first},       {"cidade_destino", d.second},
              {"matricula", mat},         {"icao_tipo", tipos[i % 4]},
              {"duracao_min", 95},        {"situacao", situacoes[i % 4]},
              {"proxima", proxima}};
    // The route and the pilot are left out of the other rows, so the parser and the table meet
    // entries both with and without them.
    if (escala) v["rota_voo"] = "SBGR → SBBR → SBBE → SBFZ";
    if (i % 9 == 0) v["piloto"] = "Marina Duarte";
    voos.push_back(v);
  }
  return site::ler_voos_dia(Json{{"voos", voos}});
}

// The window on the booking page with the day loaded and every row shown.
struct Janela {
  Janela() {
    // Set before App is built, for the same reason that the folder is declared before app: members
    // are destroyed in reverse, so the folder is removed after the window is gone.
    qputenv("APPDATA", pasta.path().toLocal8Bit());
    app = std::make_unique<ui::App>();
    // Gives the session a ready profile directly, so the page can be used without a login request.
    // B38M is not among the pilot's types, though the day has such flights.
    app->sessao()._conectado(
        site::ler_perfil(Json{{"piloto", {{"nome", "Ana"}, {"codigo", "ZIV001"}}},
                              {"patente", "Copiloto"},
                              {"reservas", Json::array()},
                              {"tipos", {"C408", "AT76", "A20N"}}}));
    app->mostrar_tela("principal");
    app->show();
    app->ir("reservar");
    pagina = app->pagina_reservar();
    // Done before the day is loaded; left checked, this filter could hide rows and the benchmarks
    // would draw fewer than 600.
    pagina->so_reservaveis()->setChecked(false);
    pagina->mostrar_voos(dia_cheio());
    QApplication::processEvents();
  }
  // repaint() paints immediately, while update() would leave it to the event loop, outside the
  // timing. The viewport is the part of the table where the rows are drawn.
  void pintar() { pagina->tabela()->viewport()->repaint(); }

  QTemporaryDir pasta;
  std::unique_ptr<ui::App> app;
  ui::PaginaReservar* pagina = nullptr;
};

void BM_DesenharTabela600(benchmark::State& state) {
  // Building the window and loading the day happen before the loop and are not timed.
  Janela j;
  for (auto _ : state) {
    j.pagina->_desenhar_voos();
    j.pintar();
  }
  state.counters["linhas"] = j.pagina->tabela()->linhas();
}
BENCHMARK(BM_DesenharTabela600)->Unit(benchmark::kMillisecond);

void BM_RedesenharAoFiltrar600(benchmark::State& state) {
  Janela j;
  // The origin filter between one airport and "Todas", as a pilot would flick it.
  const QString valores[] = {"SBGR – Guarulhos", "Todas"};
  int n = 0;
  for (auto _ : state) {
    // Alternating the values makes each pass a real change of filter. SBGR is the origin of 43 of
    // the 600 rows, so the reported time averages a short redraw and a full one.
    j.pagina->escolher("origem", valores[n++ % 2]);
    j.pintar();
  }
}
BENCHMARK(BM_RedesenharAoFiltrar600)->Unit(benchmark::kMillisecond);

}  // namespace
