// The history and statistics pages: a history of 2,000 flights shown in the
// table (filled and painted), and one bar chart of 24 months laid out and painted.
//
//   ninja bench_historico && ./bench/ui/bench_historico

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "site/mensagens.h"
#include "ui/app.h"
#include "ui/grafico.h"
#include "ui/kit/formatos.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_historico.h"

namespace {

using namespace darevuze;

// Builds n repeatable flights as JSON and passes them through the site's own parser, so the page
// gets entries of the type it gets in use.
std::vector<site::EntradaHistorico> historico(int n) {
  static const char* status[] = {"aprovado", "aprovado", "pendente", "reprovado"};
  static const char* tipos[] = {"A20N", "AT76", "C408", "B38M"};
  Json voos = Json::array();
  for (int i = 0; i < n; ++i) {
    // The remainders keep each value in range while varying the rows: months 01 to 09, days 10 to
    // 19, scores 60 to 100. Row 12 is dated 2025-04-12 and row 20 lands at 80 + 740 % 700 = 120
    // fpm.
    Json v = {{"id", 100000 - i},
              {"data", "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)},
              {"numero", "ZAV" + std::to_string(1000 + i % 900)},
              {"origem", "SBGR"},
              {"destino", "SBRJ"},
              {"matricula", "PR-ZN" + std::string(1, static_cast<char>('A' + i % 4))},
              {"icao_tipo", tipos[i % 4]},
              {"minutos_voo", 45 + i % 200},
              {"taxa_pouso_fpm", 80 + (i * 37) % 700},
              {"nota", 60 + i % 41},
              {"status", status[i % 4]}};
    voos.push_back(std::move(v));
  }
  return site::ler_historico({{"voos", voos}});
}

void BM_MostrarHistorico(benchmark::State& estado) {
  const bool pintar = estado.range(1) != 0;
  QTemporaryDir dados;
  // Must come before App is built, so that what it looks up through APPDATA falls in the temporary
  // folder. That folder is declared first and so outlives the window.
  qputenv("APPDATA", dados.path().toLocal8Bit());
  ui::App app;
  app.resize(1120, 760);
  app.show();
  app.mostrar_tela("principal");
  app.ir("historico");
  QApplication::processEvents();
  const auto voos = historico(static_cast<int>(estado.range(0)));
  ui::PaginaHistorico* pg = app.historico();
  for (auto _ : estado) {
    pg->_mostrar_historico(voos);
    // What the pilot then sees: the page laid out and painted.
    if (pintar) {
      // grab() renders the page at once, without waiting for the event loop, so the paint falls
      // inside the timed pass.
      const QPixmap pm = pg->grab();
      benchmark::DoNotOptimize(pm.cacheKey());
    }
  }
  // Every pass shows the same list, so rows added to the old ones instead of replacing them would
  // fail here.
  if (pg->tabela()->linhas() != estado.range(0)) estado.SkipWithError("rows missing");
}
BENCHMARK(BM_MostrarHistorico)
    ->ArgNames({"voos", "pintar"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PintarGrafico24Meses(benchmark::State& estado) {
  std::vector<ui::ItemBarra> itens;
  for (int i = 0; i < 24; ++i) {
    // Varied bar heights between 120 and 1,478 minutes; month 15 gives 120 + 1455 % 1400 = 175.
    // The label's year turns from /23 to /24 at month 12.
    const double min = 120 + (i * 97) % 1400;
    itens.push_back({std::string(ui::MESES[static_cast<std::size_t>(i % 12)]) + "/2" +
                         std::to_string(3 + i / 12),
                     min, ui::hm(min)});
  }
  QImage img(520, 160, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : estado) {
    // Wipes the previous pass's bars; that pass's painter has already been destroyed, so nothing
    // else is drawing on the image.
    img.fill(Qt::white);
    QPainter p(&img);
    ui::pintar(p, ui::desenho_barras(img.size(), itens, "Nenhum voo aprovado ainda."));
  }
}
BENCHMARK(BM_PintarGrafico24Meses)->Unit(benchmark::kMicrosecond);

}  // namespace
