// Position upload against a local site: cadence, keep-alive, failures and retries.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "laco.h"

namespace darevuze::voo::teste {
namespace {

const std::string FALHA_LOG = std::string("Falha ao enviar posição: ") + SiteLocal::MENSAGEM_FALHA;

Json lista_json(const std::vector<rastreio::Posicao>& v, size_t de, size_t ate) {
  Json j = Json::array();
  for (size_t i = de; i < ate; ++i) j.push_back(rastreio::para_json(v[i]));
  return j;
}

Json lista_json(const std::vector<rastreio::Evento>& v, size_t de, size_t ate) {
  Json j = Json::array();
  for (size_t i = de; i < ate; ++i) j.push_back(rastreio::para_json(v[i]));
  return j;
}

// Counts site calls made while the worker's tracker lock was held.
void vigiar_trava(SiteLocal& site, Voo& voo, std::atomic<int>& presa) {
  site.definir_ao_receber([&] {
    if (voo.trava.try_lock())
      voo.trava.unlock();
    else
      ++presa;
  });
}

TEST_F(LacoVoo, PrimeiraRastreadaEnviaESalva) {
  criar(vezes(6, S()));
  std::atomic<int> presa{0};
  vigiar_trava(site, *voo, presa);
  std::vector<Json> salvos;
  voo->ao_salvar = [&](const Json& reg) { salvos.push_back(reg); };
  voar();

  const double t0 = INICIO + 5;  // after five one-second warm-up waits
  const auto ps = site.pedidos();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].caminho, "/api/acars/4321/posicao");
  EXPECT_DOUBLE_EQ(ps[0].quando, t0);
  EXPECT_EQ(presa, 0);
  ASSERT_EQ(salvos.size(), 2u);  // the first tracked sample, then the final save
  EXPECT_DOUBLE_EQ(salvos[0]["salvo_em"].get<double>(), t0);

  std::lock_guard lk(voo->trava);
  ASSERT_EQ(voo->r.posicoes.size(), 1u);
  ASSERT_FALSE(voo->r.eventos.empty());
  EXPECT_EQ(ps[0].corpo["posicoes"], lista_json(voo->r.posicoes, 0, 1));
  EXPECT_EQ(ps[0].corpo["eventos"], lista_json(voo->r.eventos, 0, voo->r.eventos.size()));
  // Uploaded before the save of the same cycle, so the record counts them.
  EXPECT_EQ(salvos[0]["enviados_pos"], 1);
  EXPECT_EQ(salvos[0]["enviados_ev"], voo->r.eventos.size());
}

TEST_F(LacoVoo, FalhaRepeteEm10sEOSucessoLevaTudo) {
  // Tracked samples k = 0..40; slew switched on at k = 3 and k = 12 raises two events.
  std::vector<Passo> rastreadas;
  for (int k = 0; k <= 40; ++k) {
    rastreio::Amostra a = parado();
    a.slew = k == 3 || k == 12;
    rastreadas.push_back(S(a));
  }
  criar(vezes(5, S()) + rastreadas);
  site.definir_falha([](size_t n) { return n < 2; });
  std::atomic<int> presa{0};
  vigiar_trava(site, *voo, presa);
  const auto ms = voar();

  const double t0 = INICIO + 5;
  const auto ps = site.pedidos();
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_DOUBLE_EQ(ps[0].quando, t0);
  EXPECT_DOUBLE_EQ(ps[1].quando, t0 + 10);
  EXPECT_DOUBLE_EQ(ps[2].quando, t0 + 20);
  EXPECT_EQ(presa, 0);

  int falhas = 0;
  for (const auto& l : logs(ms)) falhas += l == FALHA_LOG;
  EXPECT_EQ(falhas, 2);

  std::lock_guard lk(voo->trava);
  const auto& r = voo->r;
  ASSERT_EQ(r.eventos.size(), 3u);   // start of tracking and two slew onsets
  ASSERT_EQ(r.posicoes.size(), 2u);  // tracker time 1 s and 31 s
  // Each failed attempt carried what was unsent at its time; the success all of it.
  EXPECT_EQ(ps[0].corpo["eventos"], lista_json(r.eventos, 0, 1));
  EXPECT_EQ(ps[1].corpo["eventos"], lista_json(r.eventos, 0, 2));
  EXPECT_EQ(ps[2].corpo["eventos"], lista_json(r.eventos, 0, 3));
  EXPECT_EQ(ps[2].corpo["posicoes"], lista_json(r.posicoes, 0, 1));
  EXPECT_EQ(voo->enviados_pos, 1);
  EXPECT_EQ(voo->enviados_ev, 3);
  EXPECT_DOUBLE_EQ(voo->ult_envio.load(), t0 + 20);
}

// A resumed worker with 2 positions and 3 events, not running: enviar() alone.
struct CasoEnvio {
  const char* nome;
  long long ja_pos, ja_ev;  // counters of the record
  bool falha;
  bool devolve;
  long long pos_depois, ev_depois;
  double ult_envio;  // relative to the monotonic now; NAN: never set
  bool loga;
};
void PrintTo(const CasoEnvio& c, std::ostream* os) {
  *os << c.nome;
}

class EnvioDireto : public LacoVoo, public ::testing::WithParamInterface<CasoEnvio> {};

TEST_P(EnvioDireto, CorpoContadoresERelogio) {
  const auto& c = GetParam();
  rastreio::Rastreador base(ENVIO_S, rel);
  for (const char* texto : {"um", "dois", "três"}) base.evento(texto);
  for (int i = 0; i < 2; ++i) {
    rastreio::Posicao p;
    p.t = rastreio::utc_de(INICIO + i);
    p.lat = -23.5 + i;
    p.fase = "Táxi";
    base.posicoes.push_back(p);
  }
  const Json reg = {
      {"rastreador", base.para_dict()}, {"enviados_pos", c.ja_pos}, {"enviados_ev", c.ja_ev}};
  criar({}, {}, reg);
  site.definir_falha([&](size_t) { return c.falha; });
  rel.avancar(100);
  const double agora = rel.monotono();

  EXPECT_EQ(voo->enviar(), c.devolve);

  const auto ps = site.pedidos();
  ASSERT_EQ(ps.size(), 1u);
  const bool vazio = c.ja_pos == 2 && c.ja_ev == 3;
  if (vazio) {
    EXPECT_EQ(ps[0].corpo_bruto, R"({"posicoes":[],"eventos":[]})");
  } else {
    EXPECT_EQ(ps[0].corpo["posicoes"], lista_json(base.posicoes, c.ja_pos, 2));
    EXPECT_EQ(ps[0].corpo["eventos"], lista_json(base.eventos, c.ja_ev, 3));
  }
  EXPECT_EQ(voo->enviados_pos, c.pos_depois);
  EXPECT_EQ(voo->enviados_ev, c.ev_depois);
  if (std::isnan(c.ult_envio))
    EXPECT_EQ(voo->ult_envio.load(), -std::numeric_limits<double>::infinity());
  else
    EXPECT_DOUBLE_EQ(voo->ult_envio.load(), agora + c.ult_envio);
  const auto ls = logs(drenar(*fila));
  EXPECT_EQ(ls, c.loga ? std::vector<std::string>{FALHA_LOG} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Voo, EnvioDireto,
    ::testing::Values(CasoEnvio{"keepalive", 2, 3, false, true, 2, 3, 0, false},
                      CasoEnvio{"keepalive_falho_e_mudo", 2, 3, true, true, 2, 3, NAN, false},
                      CasoEnvio{"pendentes", 1, 1, false, true, 2, 3, 0, false},
                      CasoEnvio{"pendentes_falham", 1, 1, true, false, 1, 1, -ENVIO_S + 10, true},
                      CasoEnvio{"so_eventos", 2, 0, false, true, 2, 3, 0, false}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace darevuze::voo::teste
