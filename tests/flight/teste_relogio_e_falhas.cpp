// The worker against a wall clock that steps, a tracker or an upload that throws,
// and the rule that no file write or site call happens under the tracker lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "base/disco.h"
#include "laco.h"

namespace darevuze::voo::teste {
namespace {

// Whether another thread can take the lock right now.
bool livre(std::mutex& m) {
  return std::async(std::launch::async,
                    [&m] {
                      if (!m.try_lock()) return false;
                      m.unlock();
                      return true;
                    })
      .get();
}

struct CasoSalto {
  const char* nome;
  double salto;  // seconds the wall clock steps during the second upload
};
void PrintTo(const CasoSalto& c, std::ostream* os) {
  *os << c.nome;
}

class RelogioQueSalta : public LacoVoo, public ::testing::WithParamInterface<CasoSalto> {};

// Uploads every 30 s, saves every 10 s and the one-second pace follow the
// monotonic clock; the timestamps follow the wall clock, step included.
TEST_P(RelogioQueSalta, AgendaEPassoSeguemOMonotono) {
  const auto& c = GetParam();
  constexpr int RASTREADAS = 75;
  criar(vezes(5, S()) + vezes(RASTREADAS, S()));
  std::mutex m;
  std::vector<double> envios, salvos;
  site.definir_ao_receber([&] {
    std::lock_guard lk(m);
    envios.push_back(rel.monotono());
    // The pilot (or a time sync) moves the clock while the worker uploads.
    if (envios.size() == 2) rel.saltar(c.salto);
  });
  voo->ao_salvar = [&](const Json&) { salvos.push_back(rel.monotono()); };
  voar();

  const double t0 = INICIO + 5;  // first tracked sample, monotonic
  EXPECT_EQ(envios, (std::vector<double>{t0, t0 + 30, t0 + 60}));
  std::vector<double> esperados;
  for (int k = 0; k < RASTREADAS; k += 10) esperados.push_back(t0 + k);
  esperados.push_back(rel.monotono());  // the final save
  EXPECT_EQ(salvos, esperados);
  // The pace never stalls nor spins: one second after every reading.
  for (size_t i = 0; i < esperas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(esperas[i], 1.0);
  }

  std::lock_guard lk(voo->trava);
  EXPECT_EQ(voo->r.t, RASTREADAS) << "each step of the tracker is one second";
  ASSERT_EQ(voo->r.posicoes.size(), 3u);
  EXPECT_EQ(voo->r.posicoes[1].t, rastreio::utc_de(t0 + 30));
  EXPECT_EQ(voo->r.posicoes[2].t, rastreio::utc_de(t0 + 60 + c.salto));
  EXPECT_DOUBLE_EQ(registro_salvo()["salvo_em"].get<double>(), rel.monotono() + c.salto);
}

INSTANTIATE_TEST_SUITE_P(Voo, RelogioQueSalta,
                         ::testing::Values(CasoSalto{"sem_salto", 0},
                                           CasoSalto{"uma_hora_para_tras", -3600},
                                           CasoSalto{"uma_hora_para_frente", 3600}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LacoVoo, NenhumaGravacaoNemChamadaComATravaDoRastreador) {
  criar(vezes(5, S()) + vezes(25, S()));
  std::vector<bool> ao_gravar, ao_enviar;
  std::mutex m;
  voo->gravar = [&](const std::filesystem::path& p, std::string_view texto) {
    ao_gravar.push_back(livre(voo->trava));
    gravar_atomico(p, texto);
  };
  site.definir_ao_receber([&] {
    const bool l = livre(voo->trava);
    std::lock_guard lk(m);
    ao_enviar.push_back(l);
  });
  voar();
  EXPECT_EQ(ao_gravar, std::vector<bool>(4, true));  // at 0, 10, 20 s and at the end
  EXPECT_EQ(ao_enviar, std::vector<bool>(1, true));
  EXPECT_TRUE(std::filesystem::exists(arq));
}

TEST_F(LacoVoo, ExcecaoDoRastreadorELogadaEOVooSegue) {
  criar(vezes(5, S()) + vezes(40, S()));
  // Wait 6 + k follows tracked sample k: the clock fails inside the step of
  // sample 30, when the tracker stamps its second position.
  a_cada_espera = [&](size_t n) {
    if (n == 6 + 29) rel.falhar_na_proxima();
  };
  const auto ms = voar();

  const auto ls = logs(ms);
  EXPECT_EQ(contar_linhas(ls, "Erro: relógio quebrado"), 1);
  EXPECT_EQ(contar_tipo(ms, "estado"), 39) << "every other sample was tracked";
  EXPECT_EQ(site.pedidos().size(), 2u) << "the upload due at 30 s came with the next sample";
  // Saves went on too: the last one holds the last tracked sample.
  std::lock_guard lk(voo->trava);
  EXPECT_EQ(registro_salvo()["rastreador"], voo->r.para_dict());
}

TEST_F(LacoVoo, ExcecaoAoConverterOEnvioELogadaEOVooSegue) {
  criar(vezes(5, S()) + vezes(45, S()));
  // Text that cannot be written as JSON reaches the tracker's events before the
  // second upload; every upload from then on fails while converting it.
  a_cada_espera = [&](size_t n) {
    if (n != 6 + 20) return;
    std::lock_guard lk(voo->trava);
    voo->r.evento("byte solto \xff");
  };
  const auto ms = voar();

  const auto ls = logs(ms);
  int falhas = 0;
  for (const auto& l : ls) falhas += l.rfind("Falha ao enviar posição: ", 0) == 0;
  // Due at 30 s, then every 10 s: 30, 40.
  EXPECT_EQ(falhas, 2);
  EXPECT_EQ(contar_tipo(ms, "estado"), 45) << "every sample was tracked";
  EXPECT_EQ(site.pedidos().size(), 1u);
  EXPECT_EQ(voo->enviados_ev, 1);
}

}  // namespace
}  // namespace darevuze::voo::teste
