// The finishing task's uploads racing the worker's own: nothing is sent twice,
// nothing is skipped, and the counters never go backwards. Also built with
// ThreadSanitizer (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "apoio.h"
#include "flight/voo.h"

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;

TEST(VooCorrida, EnviosConcorrentesNaoRepetemNemPulam) {
  constexpr int VOLTAS = 20;
  for (int volta = 0; volta < VOLTAS; ++volta) {
    SCOPED_TRACE("volta " + std::to_string(volta));
    RelogioVirtual rel;
    SiteLocal site(&rel);
    PastaTemporaria pasta;
    auto voo = std::make_shared<Voo>(
        site.cliente(), info_exemplo(),
        std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5},
                                             fontes::Coord{-22.9, -43.2}, 24000, 240, false, rel),
        std::make_shared<FilaMensagens>(), std::nullopt, rel, pasta.caminho() / "v.json");
    const double fim = rel.agora() + 250;
    std::atomic<bool> acabou_o_voo{false};
    rel.ao_esperar = [&](double) {
      if (rel.agora() >= fim) acabou_o_voo = true;
    };

    // The worker on its own thread; this thread plays the finishing task early
    // and often, then for real once the flight is over.
    voo->iniciar();
    long long ult_pos = 0, ult_ev = 0;
    bool recuou = false;
    auto conferir = [&] {
      std::lock_guard lk(voo->trava);
      recuou |= voo->enviados_pos < ult_pos || voo->enviados_ev < ult_ev;
      ult_pos = voo->enviados_pos;
      ult_ev = voo->enviados_ev;
    };
    while (!acabou_o_voo) {
      voo->enviar();
      conferir();
    }
    voo->parar.definir();
    if (!voo->esperar_fim(10.0)) {
      // The thread uses this scope's clock and site: never leave it running.
      ADD_FAILURE() << "the worker did not end";
      voo->esperar_fim(600.0);
    }
    ASSERT_TRUE(voo->enviar());
    conferir();
    EXPECT_FALSE(recuou);

    Json pos = Json::array(), ev = Json::array();
    for (const auto& p : site.pedidos()) {
      for (const auto& x : p.corpo["posicoes"]) pos.push_back(x);
      for (const auto& x : p.corpo["eventos"]) ev.push_back(x);
    }
    std::lock_guard lk(voo->trava);
    const auto& r = voo->r;
    ASSERT_EQ(voo->enviados_pos, static_cast<long long>(r.posicoes.size()));
    ASSERT_EQ(voo->enviados_ev, static_cast<long long>(r.eventos.size()));
    ASSERT_EQ(pos.size(), r.posicoes.size());
    ASSERT_EQ(ev.size(), r.eventos.size());
    for (size_t i = 0; i < pos.size(); ++i)
      ASSERT_EQ(pos[i], rastreio::para_json(r.posicoes[i])) << i;
    for (size_t i = 0; i < ev.size(); ++i) ASSERT_EQ(ev[i], rastreio::para_json(r.eventos[i])) << i;
    EXPECT_GT(r.posicoes.size(), 40u);
  }
}

}  // namespace
}  // namespace darevuze::voo::teste
