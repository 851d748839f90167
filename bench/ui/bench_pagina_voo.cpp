// One refresh of the flight page, once a second in flight: the display data from a
// copy of the tracker, the ten tiles, the badge and score, the phase strip and the
// mini panel. Offscreen, so the figures leave out the display server.
//
//   ./build-rel/bench/ui/bench_pagina_voo

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <mutex>

#include "base/relogio.h"
#include "flight/voo.h"
#include "sources/fontes.h"
#include "ui/dados_voo.h"
#include "ui/mini_painel.h"
#include "ui/pagina_voo.h"

namespace {

using namespace darevuze;

const fontes::Coord SBGR{-23.4356, -46.4731};
const fontes::Coord SBRJ{-22.9105, -43.1631};

// A flight two minutes in, in cruise, shown on a page the size of the window's.
struct Cena {
  RelogioVirtual relogio;
  std::unique_ptr<QWidget> janela = std::make_unique<QWidget>();
  ui::PaginaVoo* pagina = new ui::PaginaVoo(janela.get(), {}, {});
  ui::MiniPainel* mini = new ui::MiniPainel(janela.get(), {60, 60}, {}, {});
  const Json info = {{"voo_id", 1},
                     {"numero", "ZAV1204"},
                     {"origem", "SBGR"},
                     {"destino", "SBRJ"},
                     {"matricula", "PR-ZVA"},
                     {"partida_local", "18:30"},
                     {"chegada_local", "19:45"}};
  const ui::TabelaAeroportos aeroportos = {{"SBGR", SBGR}, {"SBRJ", SBRJ}};
  std::shared_ptr<voo::Voo> v;
  rastreio::Amostra amostras[2];

  Cena() {
    auto fonte = std::make_unique<fontes::FonteTeste>(SBGR, SBRJ, 24000, 240, false, relogio);
    const fontes::FonteTeste& f = *fonte;
    v = std::make_shared<voo::Voo>(site::Site("http://127.0.0.1:9"), info, std::move(fonte),
                                   nullptr, std::nullopt, relogio, "/nonexistent/voo.json");
    for (int t = 0; t <= 120; ++t) {
      relogio.avancar(1);
      if (auto a = f.ler_em(t)) {
        v->r.amostra(*a, 1);
        v->amostra = a;
      }
    }
    amostras[0] = *f.ler_em(121);
    amostras[1] = *f.ler_em(122);
    janela->resize(876, 640);
    pagina->resize(876, 640);
    janela->show();
    mini->show();
    pagina->iniciado(info);
    QApplication::processEvents();
  }

  // Every second the figures change, as in flight.
  void proxima(int64_t i) {
    std::lock_guard lk(v->trava);
    v->amostra = amostras[i % 2];
  }

  // What the pump does for one "estado" message.
  void atualizar(int64_t i) {
    proxima(i);
    const ui::DadosVoo d = pagina->_mostrar_estado(*v, info, aeroportos);
    mini->mostrar(d);
  }
};

Cena& cena() {
  static Cena c;
  return c;
}

void BM_DadosVoo(benchmark::State& state) {
  Cena& c = cena();
  int64_t i = 0;
  for (auto _ : state) {
    c.proxima(i++);
    const ui::CopiaVoo copia = ui::copiar(*c.v);
    benchmark::DoNotOptimize(ui::dados_voo(copia, c.info, c.aeroportos, 1735732800.0));
  }
}
BENCHMARK(BM_DadosVoo);

// Data, page widgets, mini panel, then the strip painted at once (it is redrawn
// on every refresh).
void BM_AtualizarPaginaVoo(benchmark::State& state) {
  Cena& c = cena();
  int64_t i = 0;
  for (auto _ : state) {
    c.atualizar(i++);
    c.pagina->faixa()->repaint();
  }
}
BENCHMARK(BM_AtualizarPaginaVoo)->Unit(benchmark::kMicrosecond);

// The same, then the event loop's pass: layout and painting of what changed, as
// on screen.
void BM_AtualizarEPintarPaginaVoo(benchmark::State& state) {
  Cena& c = cena();
  int64_t i = 0;
  for (auto _ : state) {
    c.atualizar(i++);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_AtualizarEPintarPaginaVoo)->Unit(benchmark::kMicrosecond);

// The whole page and panel painted from scratch: the most a refresh can cost.
void BM_PintarPaginaInteira(benchmark::State& state) {
  Cena& c = cena();
  for (auto _ : state) {
    c.pagina->repaint();
    c.mini->repaint();
  }
}
BENCHMARK(BM_PintarPaginaInteira)->Unit(benchmark::kMicrosecond);

}  // namespace
