// The logbook's costs: what logging adds to a flight (CPU per flight hour and
// the longest hand-over on the worker's thread), the size of a 15-hour flight
// and the time to open its detail (decompress, draw the track and the profile),
// and the list of 5,000 flights.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "diario/banco_diario.h"
#include "diario/diario.h"
#include "tests/comum/pasta_temporaria.h"
#include "ui/diario/desenho_diario.h"

namespace {

using namespace darevuze;
using namespace darevuze::diario;
namespace fs = std::filesystem;

constexpr double T0 = 1735732800.0;

voo::InicioDiario inicio(int n) {
  voo::InicioDiario i;
  i.chave = {"https://site", std::to_string(n)};
  i.info = Json{{"voo_id", n},
                {"numero", "RZV" + std::to_string(n)},
                {"origem", "SBGR"},
                {"destino", "SBRJ"},
                {"matricula", "PR-RZA"}};
  i.sim = "MSFS";
  i.agora = T0 + n * 86400.0;
  return i;
}

// A long flight with noisy, real-looking numbers: cruise with turbulence.
voo::PassoDiario passo(long long i) {
  voo::PassoDiario p;
  const double t = static_cast<double>(i);
  p.agora = T0 + t + 0.000137 * static_cast<double>(i % 7);
  p.dt = 1.0 + 0.0001 * static_cast<double>(i % 13);
  auto& a = p.amostra;
  a.lat = -23.4356 + t * 0.0021 + 1e-6 * std::sin(t);
  a.lon = -46.4731 - t * 0.0033 + 1e-6 * std::cos(t);
  a.alt_ft = std::min(37000.0, t * 30) + 12.3 * std::sin(t / 7);
  a.agl_ft = a.alt_ft - 2400;
  a.ias_kt = 280 + 3.1 * std::sin(t / 5);
  a.gs_kt = 460 + 5.7 * std::cos(t / 11);
  a.proa = 290 + 0.4 * std::sin(t / 3);
  a.vs_fpm = 40 * std::sin(t / 2);
  a.no_chao = i < 600;
  a.motores = true;
  a.luz_pouso = a.alt_ft < 10000;
  a.combustivel_kg = 90000 - t * 1.9;
  p.fase = i < 600 ? "Táxi" : (i < 1800 ? "Subida" : "Cruzeiro");
  return p;
}

// Single hand-overs, timed one by one: the median, the 99.9th percentile and the
// worst, in microseconds.
struct Entregas {
  std::vector<double> ns;
  template <class F>
  void medir(F&& f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    ns.push_back(static_cast<double>(std::chrono::nanoseconds(b - a).count()));
  }
  void contar(benchmark::State& s) {
    if (ns.empty()) return;
    std::sort(ns.begin(), ns.end());
    auto q = [&](double f) {
      return ns[static_cast<std::size_t>(f * static_cast<double>(ns.size() - 1))] / 1000;
    };
    s.counters["mediana_entrega_us"] = q(0.5);
    s.counters["p999_entrega_us"] = q(0.999);
    s.counters["pior_entrega_us"] = ns.back() / 1000;
  }
};

// CPU of the whole logbook (hand-over and writer) per hour of flight; each
// hour starts with a new logbook, whose writer opens the file while the first
// steps come. With `commit_a_cada` = 20 the test waits for a commit every 20
// steps, as a flight in real time gets one every 20 s; with 0 the steps come as
// fast as they can and the writer gathers them into fewer commits.
void BM_DiarioCustoPorHora(benchmark::State& s) {
  darevuze::teste::PastaTemporaria pasta;
  const long long a_cada = s.range(0);
  int voo = 0;
  Entregas e;
  for (auto _ : s) {
    Diario d(pasta.caminho() / "diario.sqlite");
    auto i = inicio(++voo);
    e.medir([&] { d.comecou(i); });
    for (long long k = 0; k < 3600; ++k) {
      auto p = passo(k);
      e.medir([&] { d.passo(i.chave, std::move(p)); });
      if (a_cada > 0 && k % a_cada == a_cada - 1) d.sincronizar();
    }
    d.sincronizar();
  }
  // Per flight hour, as a share of one core: CPU seconds / 3600 s.
  e.contar(s);
}
BENCHMARK(BM_DiarioCustoPorHora)
    ->ArgName("commit_a_cada")
    ->Arg(0)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same timing of a step built and dropped, with no logbook: what the
// machine's own scheduling adds to any single measurement under its load.
void BM_SemDiarioMesmaMedida(benchmark::State& s) {
  Entregas e;
  for (auto _ : s) {
    for (long long k = 0; k < 3600; ++k) {
      auto p = passo(k);
      e.medir([&] { benchmark::DoNotOptimize(voo::PassoDiario(std::move(p))); });
    }
  }
  e.contar(s);
}
BENCHMARK(BM_SemDiarioMesmaMedida)->Unit(benchmark::kMillisecond);

// The worker's hand-over alone while the writer commits beside it.
void BM_DiarioEntrega(benchmark::State& s) {
  darevuze::teste::PastaTemporaria pasta;
  Diario d(pasta.caminho() / "diario.sqlite");
  const auto i = inicio(1);
  d.comecou(i);
  long long k = 0;
  for (auto _ : s) d.passo(i.chave, passo(k++));
  d.sincronizar();
}
BENCHMARK(BM_DiarioEntrega);

struct Longo {
  darevuze::teste::PastaTemporaria pasta;
  fs::path arq = pasta.caminho() / "diario.sqlite";
  long long id = 0;
  Longo() {
    {
      Diario d(arq);
      const auto i = inicio(1);
      d.comecou(i);
      for (long long k = 0; k < 15 * 3600; ++k) d.passo(i.chave, passo(k));
      d.sincronizar();
    }
    id = BancoDiario::abrir_leitura(arq)->listar().at(0).id;
  }
};

void BM_Voo15hAbrirDetalhe(benchmark::State& s) {
  static Longo longo;
  static const Mapa mapa = Mapa::carregar(fs::path(DAREVUZE_PASTA_ASSETS) / "mapa-terra.bin");
  const std::vector<AeroportoMapa> aeroportos = {{"SBGR", -23.4356, -46.4731},
                                                 {"SBRJ", -22.8099, -43.2505}};
  for (auto _ : s) {
    auto b = BancoDiario::abrir_leitura(longo.arq);
    const auto v = b->ler(longo.id);
    benchmark::DoNotOptimize(imagem_mapa(*v, mapa, aeroportos, QSize(900, 520)));
    benchmark::DoNotOptimize(imagem_perfil(*v, QSize(900, 220)));
  }
  std::error_code ec;
  s.counters["arquivo_kb"] = static_cast<double>(fs::file_size(longo.arq, ec) +
                                                 fs::file_size(fs::path(longo.arq) += "-wal", ec)) /
                             1000;
}
BENCHMARK(BM_Voo15hAbrirDetalhe)->Unit(benchmark::kMillisecond);

void BM_Listar5000(benchmark::State& s) {
  static darevuze::teste::PastaTemporaria pasta;
  static const fs::path arq = [] {
    const fs::path a = pasta.caminho() / "diario.sqlite";
    auto b = BancoDiario::abrir(a, {});
    b->comecar();
    for (int n = 1; n <= 5000; ++n) {
      const Gravacao g = b->iniciar_voo(inicio(n));
      b->gravar_relatorio(g.id, Json{{"minutos_voo", 75}, {"taxa_pouso_fpm", 180}}, T0);
      b->gravar_resposta(g.id, Json{{"status", "aprovado"}, {"nota", 97}});
    }
    b->confirmar();
    return a;
  }();
  auto b = BancoDiario::abrir_leitura(arq);
  for (auto _ : s) benchmark::DoNotOptimize(b->listar());
}
BENCHMARK(BM_Listar5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
