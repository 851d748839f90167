// The flight worker's costs: one save of a 15-hour flight, and the worker's own
// CPU time over a whole test flight against the time the flight lasts.
//
//   ninja bench_voo && ./bench/flight/bench_voo

#include <benchmark/benchmark.h>
#include <httplib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/disco.h"
#include "flight/voo.h"
#include "tests/comum/servidor_loopback.h"

namespace {

using namespace darevuze;
namespace fs = std::filesystem;

// CPU seconds (user and system) spent by the calling thread.
double cpu_da_thread() {
#ifdef _WIN32
  FILETIME criacao, fim, sistema, usuario;
  GetThreadTimes(GetCurrentThread(), &criacao, &fim, &sistema, &usuario);
  const auto segundos = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                               f.dwLowDateTime) /
           1e7;  // 100 ns units
  };
  return segundos(usuario) + segundos(sistema);
#else
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
#endif
}

// The airline site on 127.0.0.1, accepting every upload.
class SiteLocal {
 public:
  SiteLocal() {
    svr_.Post(R"(/api/acars/([^/]+)/posicao)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    rede_.emplace(svr_);
  }
  site::Site cliente() const { return site::Site(rede_->url()); }

 private:
  httplib::Server svr_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
};

class SemFonte final : public fontes::Fonte {
 public:
  void conectar() override {}
  std::optional<rastreio::Amostra> ler() override { return std::nullopt; }
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "MSFS"; }
};

fs::path pasta_bench() {
  const fs::path p = fs::temp_directory_path() / "darevuze-bench-voo";
  fs::create_directories(p);
  return p;
}

// A 15-hour flight: a position every 30 s (1,800) and 300 events.
Json registro_15h() {
  rastreio::Rastreador r(30);
  for (int i = 0; i < 300; ++i)
    r.evento(i % 3 ? "Acima de 250 kt abaixo de 10.000 ft (262 kt a 8120 ft)" : "Cruzeiro",
             i % 3 ? "alerta" : "fase", i % 3 ? 5 : 0);
  for (int i = 0; i < 1800; ++i) {
    rastreio::Posicao p;
    p.t = rastreio::utc_de(1735732800.0 + 30.0 * i);
    p.lat = -23.43215 + i * 0.01234;
    p.lon = -46.47321 + i * 0.02345;
    p.alt_ft = 36000 + i % 7;
    p.vel_kt = 480;
    p.proa = 47;
    p.vs_fpm = -12;
    p.fase = "Cruzeiro";
    r.posicoes.push_back(p);
  }
  rastreio::Amostra a;
  a.combustivel_kg = 41234.5;
  r.ult = a;
  r.t = 54000;
  return Json{{"rastreador", r.para_dict()}, {"enviados_pos", 1790}, {"enviados_ev", 299}};
}

void BM_Salvar15h(benchmark::State& state) {
  const fs::path arq = pasta_bench() / "voo_em_andamento.json";
  auto fila = std::make_shared<voo::FilaMensagens>();
  voo::Voo v(site::Site("http://127.0.0.1:9"), Json{{"voo_id", 1}, {"numero", "RZV1"}},
             std::make_unique<SemFonte>(), fila, registro_15h(), relogio_sistema(), arq);
  for (auto _ : state) v.salvar();
  if (!fila->vazia()) state.SkipWithError("a save failed");
  state.counters["bytes"] = static_cast<double>(fs::file_size(arq));
  fs::remove(arq);
}
BENCHMARK(BM_Salvar15h)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three stages of that save, to see where its time goes.
void BM_Salvar15hEtapas(benchmark::State& state) {
  const Json reg = registro_15h();
  const auto r = rastreio::Rastreador::de_dict(reg["rastreador"]);
  const std::string texto = json_texto(Json{{"rastreador", r.para_dict()}});
  const fs::path arq = pasta_bench() / "etapas.json";
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(r.para_dict());
        break;
      case 1:
        benchmark::DoNotOptimize(json_texto(Json{{"rastreador", r.para_dict()}}));
        break;
      default:
        gravar_atomico(arq, texto);
    }
  }
  state.SetLabel(state.range(0) == 0   ? "para_dict"
                 : state.range(0) == 1 ? "para_dict+texto"
                                       : "gravar+fsync+rename");
  fs::remove(arq);
}
BENCHMARK(BM_Salvar15hEtapas)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole default test flight (260 s of flight time, uploads and saves
// included) on a clock sped up by state.range(0); the loop runs on this thread,
// so RUSAGE_THREAD is the worker's own CPU time.
void BM_CpuDoTrabalhador(benchmark::State& state) {
  const double escala = static_cast<double>(state.range(0));
  constexpr double DURACAO_S = 260;
  SiteLocal site;
  double cpu = 0;
  for (auto _ : state) {
    RelogioAcelerado rel(escala);
    auto v = std::make_shared<voo::Voo>(
        site.cliente(), Json{{"voo_id", 1}, {"numero", "RZV1"}},
        std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.43, -46.47},
                                             fontes::Coord{-22.91, -43.16}, 24000, 240, false, rel),
        std::make_shared<voo::FilaMensagens>(), std::nullopt, rel, pasta_bench() / "voo_cpu.json");
    std::thread relogio_de_parada([&] {
      Parada nunca;
      rel.esperar(nunca, DURACAO_S);
      v->parar.definir();
    });
    const double c0 = cpu_da_thread();
    v->run();
    cpu += cpu_da_thread() - c0;
    relogio_de_parada.join();
  }
  const double voo_s = DURACAO_S * static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["pct_de_um_nucleo"] = 100.0 * cpu / voo_s;
  fs::remove(pasta_bench() / "voo_cpu.json");
}
BENCHMARK(BM_CpuDoTrabalhador)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
