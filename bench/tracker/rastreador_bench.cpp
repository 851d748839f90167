/*
 * Measures the tracker alone: samples come from a simulated flight, read by second through ler_em,
 * and a virtual clock moves one second per sample to match the 1.0 passed with it. Each benchmark
 * reports an error if the tracker misses the expected phase or ending, since the time would then
 * describe other work.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "sources/fontes.h"
#include "tracker/rastreador.h"

namespace {

using darevuze::RelogioVirtual;
using darevuze::fontes::FonteTeste;
using darevuze::rastreio::Amostra;
using darevuze::rastreio::Rastreador;

// One step in cruise, positions every 30 steps as in a real flight.
void BM_amostra_cruzeiro(benchmark::State& state) {
  RelogioVirtual relogio;
  Rastreador r(30, relogio);
  const FonteTeste fonte({-23.4356, -46.4731}, {-22.8099, -43.2505});
  // Take off and settle in cruise before measuring.
  for (int t = 0; t <= 100; ++t) {
    relogio.avancar(1);
    r.amostra(*fonte.ler_em(t), 1.0);
  }
  if (r.fase != "Cruzeiro") state.SkipWithError("não chegou ao cruzeiro");
  Amostra a = *fonte.ler_em(100);
  for (auto _ : state) {
    // About 1.1 m north, so consecutive samples differ in position.
    a.lat += 1e-5;
    relogio.avancar(1);
    r.amostra(a, 1.0);
    benchmark::DoNotOptimize(r.distancia);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_amostra_cruzeiro);

// A whole 24-hour flight, 86,400 one-second samples, into a new tracker.
void BM_voo_24h(benchmark::State& state) {
  const FonteTeste fonte({-23.4356, -46.4731}, {51.47, -0.4543}, 39000, 86400 - 30);
  std::vector<Amostra> amostras;
  amostras.reserve(86400);
  // Read before the timed loop, so only the tracker is measured. The flight lasts 86,370 s,
  // leaving samples after it for the tracker to finish.
  for (int t = 0; t < 86400; ++t) amostras.push_back(*fonte.ler_em(t));
  for (auto _ : state) {
    RelogioVirtual relogio;
    Rastreador r(30, relogio);
    for (const Amostra& a : amostras) {
      relogio.avancar(1);
      r.amostra(a, 1.0);
    }
    if (!r.terminou) state.SkipWithError("o voo não terminou");
    benchmark::DoNotOptimize(r.posicoes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(amostras.size()));
}
BENCHMARK(BM_voo_24h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
