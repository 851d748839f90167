// A 15-hour flight through the real worker on an accelerated clock: the loop,
// an upload every 30 s to a site on 127.0.0.1 and a save every 10 s, with the
// message queue drained as the window does. Reports the process's memory and
// the save's time as the flight grows, hour by hour.
//
//   ninja bench_voo_longo && ./bench/flight/bench_voo_longo
//   ./bench/flight/bench_voo_longo --benchmark_filter=/120

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flight/voo.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/comum/servidor_loopback.h"

namespace {

using namespace darevuze;
using Clock = std::chrono::steady_clock;

constexpr double HORAS = 15;
constexpr double DURACAO_S = HORAS * 3600;

// Resident memory of this process in MiB (Linux).
double rss_mib() {
  std::ifstream f("/proc/self/statm");
  long paginas = 0, residentes = 0;
  f >> paginas >> residentes;
  return static_cast<double>(residentes) * 4096.0 / (1024.0 * 1024.0);
}

// The airline site on 127.0.0.1, counting the positions it accepts.
class SiteContador {
 public:
  SiteContador() {
    svr_.Post(R"(/api/acars/([^/]+)/posicao)",
              [this](const httplib::Request& req, httplib::Response& res) {
                const Json j = Json::parse(req.body, nullptr, false);
                if (j.is_object() && j.contains("posicoes") && j["posicoes"].is_array())
                  posicoes += static_cast<long>(j["posicoes"].size());
                ++pedidos;
                res.set_content("{}", "application/json");
              });
    rede_.emplace(svr_);
  }
  site::Site cliente() const { return site::Site(rede_->url()); }
  std::atomic<long> posicoes{0}, pedidos{0};

 private:
  httplib::Server svr_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
};

// The test flight stretched to 15 hours, seen by the worker as a simulator
// (so positions come every 30 s, as in a real flight), with fuel for the trip.
class FonteLonga final : public fontes::Fonte {
 public:
  explicit FonteLonga(const Relogio& rel)
      : teste_({-23.43, -46.47}, {25.25, 55.36}, 38000, DURACAO_S, false, rel) {}
  void conectar() override { teste_.conectar(); }
  std::optional<rastreio::Amostra> ler() override {
    auto a = teste_.ler();
    // The test flight burns 4 kg a second from 4,000 kg; a long-haul jet burns
    // 2.5 kg a second from 150,000 kg.
    if (a && a->combustivel_kg) a->combustivel_kg = 150000 - 2.5 * (4000 - *a->combustivel_kg) / 4;
    return a;
  }
  void desconectar() noexcept override { teste_.desconectar(); }
  std::string nome_sim() const override { return "MSFS"; }

 private:
  fontes::FonteTeste teste_;
};

void BM_Voo15hAcelerado(benchmark::State& state) {
  const double escala = static_cast<double>(state.range(0));
  for (auto _ : state) {
    SiteContador site;
    darevuze::teste::PastaTemporaria pasta("darevuze-bench-longo-");
    RelogioAcelerado rel(escala);
    auto fila = std::make_shared<voo::FilaMensagens>();
    auto v = std::make_shared<voo::Voo>(site.cliente(), Json{{"voo_id", 1}, {"numero", "RZV9001"}},
                                        std::make_unique<FonteLonga>(rel), fila, std::nullopt, rel,
                                        pasta.caminho() / "voo_em_andamento.json");

    // Each save, timed from the record's "salvo_em" (taken as the record is
    // built) to the moment it is on the disk, by hour of flight.
    struct Hora {
      double rss_mib = 0;
      double salvar_max_ms = 0, salvar_soma_ms = 0;
      long salvamentos = 0;
      long posicoes = 0;
    };
    std::vector<Hora> horas(static_cast<std::size_t>(HORAS) + 1);
    std::mutex m;
    const double inicio = rel.agora();
    long bytes = 0;
    v->ao_salvar = [&](const Json& reg) {
      const double agora = rel.agora();
      const double ms = (agora - reg.at("salvo_em").get<double>()) / escala * 1e3;
      const auto h = std::min(horas.size() - 1, static_cast<std::size_t>((agora - inicio) / 3600));
      std::lock_guard t(m);
      auto& x = horas[h];
      x.salvar_max_ms = std::max(x.salvar_max_ms, ms);
      x.salvar_soma_ms += ms;
      ++x.salvamentos;
      x.posicoes = static_cast<long>(reg["rastreador"]["posicoes"].size());
      bytes = static_cast<long>(json_texto(reg).size());
    };

    // The window's queue pump: every 250 ms of flight time.
    std::atomic<bool> fim{false};
    long mensagens = 0;
    std::thread bomba([&] {
      Parada nunca;
      while (!fim) {
        while (fila->tirar()) ++mensagens;
        rel.esperar(nunca, 0.25);
      }
      while (fila->tirar()) ++mensagens;
    });
    // Memory once per hour of flight.
    std::thread medidor([&] {
      Parada nunca;
      for (std::size_t h = 0; h < horas.size() && !fim; ++h) {
        {
          std::lock_guard t(m);
          horas[h].rss_mib = rss_mib();
        }
        rel.esperar(nunca, 3600);
      }
    });
    std::thread parada([&] {
      Parada nunca;
      rel.esperar(nunca, DURACAO_S + 60);
      v->parar.definir();
    });

    v->run();
    // The finishing task's last upload.
    v->enviar();
    fim = true;
    parada.join();
    bomba.join();
    medidor.join();

    std::printf("\n hora   RSS MiB  posições  salvamentos  salvar médio ms  salvar máx ms\n");
    double salvar_max = 0;
    for (std::size_t h = 0; h < horas.size(); ++h) {
      const auto& x = horas[h];
      if (!x.salvamentos) continue;
      std::printf(" %4zu %9.1f %9ld %12ld %16.2f %14.2f\n", h, x.rss_mib, x.posicoes, x.salvamentos,
                  x.salvar_soma_ms / static_cast<double>(x.salvamentos), x.salvar_max_ms);
      salvar_max = std::max(salvar_max, x.salvar_max_ms);
    }
    long posicoes = 0, enviados = 0;
    double t_rastreador = 0;
    {
      std::lock_guard lk(v->trava);
      posicoes = static_cast<long>(v->r.posicoes.size());
      enviados = v->enviados_pos;
      t_rastreador = v->r.t;
    }
    // Below 15 h when the machine could not keep up with the clock: each step
    // counts at most 5 s.
    std::printf(
        " tempo do rastreador %.2f h; posições no rastreador %ld, aceitas pelo site %ld "
        "(pedidos %ld); mensagens %ld\n",
        t_rastreador / 3600, posicoes, site.posicoes.load(), site.pedidos.load(), mensagens);
    if (site.posicoes != posicoes || enviados != posicoes)
      state.SkipWithError("positions lost or sent twice");
    state.counters["rss_1h_mib"] = horas[1].rss_mib;
    state.counters["rss_15h_mib"] = horas[static_cast<std::size_t>(HORAS)].rss_mib;
    state.counters["salvar_max_ms"] = salvar_max;
    state.counters["arquivo_kib"] = static_cast<double>(bytes) / 1024.0;
    state.counters["posicoes"] = static_cast<double>(posicoes);
    state.counters["horas_rastreadas"] = t_rastreador / 3600;
  }
}
BENCHMARK(BM_Voo15hAcelerado)->Arg(120)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
