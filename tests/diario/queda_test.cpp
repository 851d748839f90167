// Kills a child flying with the logbook (SIGKILL at random instants): the file
// opens undamaged, holds every step handed over up to 30 s of flight before the
// kill, and a resume from the resume file continues the same record with no
// step twice.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apoio_diario.h"
#include "diario/banco_diario.h"
#include "diario/diario.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/comum/processo_filho.h"

#ifndef DIARIO_FILHO
#error "DIARIO_FILHO must name the child executable"
#endif

namespace darevuze::diario::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::PastaTemporaria;

struct Entregue {
  double agora, dt;
};

std::vector<Entregue> entregues(const std::string& saida) {
  std::vector<Entregue> v;
  std::istringstream in(saida);
  std::string linha;
  // A line cut by the kill has no end and is left out.
  while (std::getline(in, linha) && !in.eof()) {
    Entregue e{};
    if (std::sscanf(linha.c_str(), "%lf %lf", &e.agora, &e.dt) == 2) v.push_back(e);
  }
  return v;
}

std::string integridade(const fs::path& arq) {
  sqlite3* db = nullptr;
  std::string r = "não abriu";
  if (sqlite3_open(arq.string().c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return r;
}

TEST(DiarioQueda, SIGKILLPerdeNoMaximo30sEARetomadaContinua) {
  constexpr int RODADAS = 10;
  // Ten times real time: the flight with its gaps takes about half a minute,
  // and the writer's own delay, real time, weighs ten times in flight time.
  constexpr double ESCALA = 10;
  std::mt19937 gerador(20250102);
  std::uniform_int_distribution<int> atraso_ms(300, 30000);

  for (int rodada = 0; rodada < RODADAS; ++rodada) {
    const int atraso = atraso_ms(gerador);
    SCOPED_TRACE("rodada " + std::to_string(rodada) + ", morte aos " + std::to_string(atraso) +
                 " ms");
    PastaTemporaria pasta;
    const fs::path arq_voo = pasta.caminho() / "voo_em_andamento.json";
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    auto [pid, fd] = darevuze::teste::lancar(DIARIO_FILHO, {arq_voo.string(), arq.string(), "10"});
    ASSERT_GT(pid, 0);
    const std::string inicio = darevuze::teste::primeira_linha(fd, 60000);
    double relogio0 = 0;
    long long mono0 = 0;
    if (std::sscanf(inicio.c_str(), "inicio %lf %lld", &relogio0, &mono0) != 2)
      ::kill(pid, SIGKILL);
    ASSERT_FALSE(inicio.empty()) << "the child never started";

    std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
    const auto mono = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the child ended by itself: " << estado;
    // The flight's clock at the kill: both processes read the same monotonic clock.
    const double morte =
        relogio0 +
        static_cast<double>(std::chrono::nanoseconds(mono).count() - mono0) * 1e-9 * ESCALA;
    const auto passos = entregues(darevuze::teste::ler_tudo(fd));
    std::size_t ate_30s = 0;
    while (ate_30s < passos.size() && passos[ate_30s].agora <= morte - 30) ++ate_30s;
    SCOPED_TRACE(std::to_string(passos.size()) + " passos entregues, " + std::to_string(ate_30s) +
                 " até 30 s antes da morte");

    if (!fs::exists(arq)) {
      EXPECT_EQ(ate_30s, 0u) << "no logbook, steps handed over long ago";
      continue;
    }
    EXPECT_EQ(integridade(arq), "ok");
    std::size_t na_morte = 0;
    {
      std::vector<std::string> avisos;
      auto b = BancoDiario::abrir(arq, [&](const std::string& l) { avisos.push_back(l); });
      EXPECT_TRUE(avisos.empty()) << "set aside: " << avisos.front();
      const auto lista = b->listar();
      ASSERT_LE(lista.size(), 1u);
      if (!lista.empty()) {
        const VooDiario d = *b->ler(lista[0].id);
        na_morte = d.leituras.size();
        EXPECT_EQ(static_cast<long long>(na_morte), d.resumo.leituras);
        // A step may be kept and not yet reported when the child died.
        EXPECT_LE(na_morte, passos.size() + 1);
        for (std::size_t i = 0; i < std::min(na_morte, passos.size()); ++i) {
          EXPECT_EQ(d.leituras[i].agora, passos[i].agora) << i;
          EXPECT_EQ(d.leituras[i].dt, passos[i].dt) << i;
        }
      }
    }
    EXPECT_GE(na_morte, ate_30s) << "the logbook lost more than 30 s of flight";
    if (!fs::exists(arq_voo)) continue;

    // The next program start, a minute later, resumes from the resume file.
    std::ifstream f(arq_voo, std::ios::binary);
    const Json registro = Json::parse(f, nullptr, false);
    ASSERT_TRUE(registro.is_object());
    const double t_registro = rastreio::Rastreador::de_dict(registro["rastreador"]).t;
    // The restored tracker took exactly the first steps handed over.
    std::size_t no_registro = 0;
    for (double t = 0; no_registro < passos.size() && t < t_registro; ++no_registro)
      t = passo_rastreador(t, passos[no_registro].dt);
    {
      double t = 0;
      for (std::size_t i = 0; i < no_registro; ++i) t = passo_rastreador(t, passos[i].dt);
      ASSERT_EQ(t, t_registro);
    }

    RelogioVirtual relogio(morte + 60);
    auto diario = std::make_shared<Diario>(arq);
    const Voado v = voar(
        std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4356, -46.4731},
                                             fontes::Coord{-22.8099, -43.2505}, 24000, 240, false,
                                             relogio),
        diario, relogio,
        [&](const voo::Voo& w) {
          std::lock_guard lk(w.trava);
          return w.r.t >= t_registro + 20;
        },
        registro, {}, false);
    diario->sincronizar();
    EXPECT_TRUE(diario->gravando());
    auto b = BancoDiario::abrir_leitura(arq);
    const auto lista = b->listar();
    ASSERT_EQ(lista.size(), 1u) << "the same record";
    const VooDiario d = *b->ler(lista[0].id);
    EXPECT_EQ(d.resumo.retomadas, 1);
    std::size_t antes = 0;
    while (antes < d.leituras.size() && d.leituras[antes].agora < morte + 60) ++antes;
    // Kept from before the kill: what both the logbook and the restored tracker had.
    ASSERT_EQ(antes, std::min(na_morte, no_registro));
    for (std::size_t i = 0; i < antes; ++i) EXPECT_EQ(d.leituras[i].agora, passos[i].agora) << i;
    // Then the resumed worker's steps, from the restored tracker's clock on.
    ASSERT_GT(d.leituras.size(), antes);
    double t = t_registro;
    for (std::size_t i = antes; i < d.leituras.size(); ++i)
      t = passo_rastreador(t, d.leituras[i].dt);
    std::lock_guard lk(v.w->trava);
    EXPECT_EQ(t, v.w->r.t);
    ASSERT_EQ(d.eventos.size(), v.w->r.eventos.size());
    for (std::size_t i = 0; i < d.eventos.size(); ++i)
      EXPECT_EQ(d.eventos[i].e, v.w->r.eventos[i]) << i;
  }
}

}  // namespace
}  // namespace darevuze::diario::teste
