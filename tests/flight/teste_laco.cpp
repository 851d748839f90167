// The worker's reading loop: connecting, warm-up, incomplete and failed readings,
// reconnects and the stop flag, all in virtual time against a scripted source.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "laco.h"

namespace darevuze::voo::teste {
namespace {

const std::string CONECTADO = "Simulador conectado. Aguardando leituras estáveis…";
const std::string ESTAVEIS = "Leituras estáveis. Acompanhando o voo.";

std::string perdi(const std::string& motivo) {
  return "Perdi o simulador (" + motivo + "). O voo continua salvo — tentando reconectar…";
}

TEST_F(LacoVoo, SemSimuladorTentaACada5sSemLog) {
  criar(vezes(5, S()) + std::vector{S(parado(1))}, {false, false, false});
  const auto ms = voar();

  ASSERT_GE(esperas.size(), 3u);
  EXPECT_EQ(std::vector<double>(esperas.begin(), esperas.begin() + 3),
            (std::vector<double>{5, 5, 5}));
  // Three silent failures, then the first line of the log is the connect notice.
  ASSERT_GE(ms.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ms[i].tipo, "sim");
    EXPECT_EQ(ms[i].carga, Json(false));
  }
  EXPECT_EQ(ms[3].tipo, "log");
  EXPECT_EQ(ms[3].carga, Json(CONECTADO));
  EXPECT_EQ(fonte->contar("conectar"), 4);
  EXPECT_EQ(contar_tipo(ms, "estado"), 1);
  // 15 s of retries and five warm-up seconds before the first tracked sample.
  std::lock_guard lk(voo->trava);
  ASSERT_EQ(voo->r.posicoes.size(), 1u);
  EXPECT_EQ(voo->r.posicoes[0].t, rastreio::utc_de(INICIO + 20));
}

struct CasoAquecimento {
  const char* nome;
  std::vector<Passo> leituras;
  std::vector<int> rastreadas;  // marks of the samples that reach the tracker
};
void PrintTo(const CasoAquecimento& c, std::ostream* os) {
  *os << c.nome;
}

class Aquecimento : public LacoVoo, public ::testing::WithParamInterface<CasoAquecimento> {};

TEST_P(Aquecimento, DescartaCincoLeiturasCompletas) {
  const auto& c = GetParam();
  criar(c.leituras);
  const auto ms = voar();

  const auto ls = logs(ms);
  EXPECT_EQ(contar_linhas(ls, ESTAVEIS), 1);
  // The notice comes with the fifth complete reading, before its ("sim", true).
  int sim_antes = 0;
  for (const auto& m : ms) {
    if (m.tipo == "log" && m.carga == Json(ESTAVEIS)) break;
    sim_antes += m.tipo == "sim" && m.carga == Json(true);
  }
  EXPECT_EQ(sim_antes, 4);

  int completas = 0;
  for (const auto& p : c.leituras) completas += p.tipo == Passo::Tipo::amostra;
  EXPECT_EQ(contar(ms, "sim", true), completas);
  EXPECT_EQ(contar_tipo(ms, "estado"), static_cast<int>(c.rastreadas.size()));

  std::lock_guard lk(voo->trava);
  ASSERT_TRUE(voo->amostra.has_value());
  EXPECT_DOUBLE_EQ(voo->amostra->lat, parado(c.rastreadas.back()).lat);
  // Every tracked step spans one second; warm-up readings add nothing.
  EXPECT_DOUBLE_EQ(voo->r.t, static_cast<double>(c.rastreadas.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Voo, Aquecimento,
    ::testing::Values(CasoAquecimento{"cinco_descartadas",
                                      {S(parado(1)), S(parado(2)), S(parado(3)), S(parado(4)),
                                       S(parado(5)), S(parado(6))},
                                      {6}},
                      CasoAquecimento{"vazias_nao_reiniciam",
                                      {S(parado(1)), S(parado(2)), V(), S(parado(3)), V(), V(),
                                       S(parado(4)), S(parado(5)), S(parado(6))},
                                      {6}},
                      CasoAquecimento{"seguem_rastreadas",
                                      {S(parado(1)), S(parado(2)), S(parado(3)), S(parado(4)),
                                       S(parado(5)), S(parado(6)), S(parado(7)), S(parado(8))},
                                      {6, 7, 8}}),
    [](const auto& i) { return std::string(i.param.nome); });

struct CasoQueda {
  const char* nome;
  std::vector<Passo> leituras;
  std::string motivo;
  double espera_apos;  // the wait that follows the drop
  int rastreadas;
  int estaveis;  // warm-ups completed
};
void PrintTo(const CasoQueda& c, std::ostream* os) {
  *os << c.nome;
}

class Queda : public LacoVoo, public ::testing::WithParamInterface<CasoQueda> {};

TEST_P(Queda, ReconectaComNovoAquecimentoNoMesmoRastreador) {
  const auto& c = GetParam();
  criar(c.leituras);
  const auto ms = voar();
  const auto ls = logs(ms);

  EXPECT_EQ(contar_linhas(ls, perdi(c.motivo)), 1);
  EXPECT_EQ(contar_linhas(ls, CONECTADO), 2);
  EXPECT_EQ(contar_linhas(ls, ESTAVEIS), c.estaveis);
  EXPECT_EQ(contar(ms, "sim", false), 1);

  // The source is released before it is connected again, and at the end.
  const auto& ch = fonte->chamadas;
  const auto c1 = std::find(ch.begin(), ch.end(), "conectar");
  const auto c2 = std::find(c1 + 1, ch.end(), "conectar");
  ASSERT_NE(c2, ch.end());
  EXPECT_NE(std::find(c1, c2, "desconectar"), c2);
  EXPECT_EQ(ch.back(), "desconectar");

  // The wait that follows the drop's ("sim", false).
  const size_t i_queda =
      std::distance(ms.begin(), std::find_if(ms.begin(), ms.end(), [&](const Mensagem& m) {
                      return m.tipo == "sim" && m.carga == Json(false);
                    }));
  ASSERT_LT(i_queda, ms.size());
  const auto w = std::find_if(msgs_na_espera.begin(), msgs_na_espera.end(),
                              [&](size_t n) { return n > i_queda; });
  ASSERT_NE(w, msgs_na_espera.end());
  EXPECT_DOUBLE_EQ(esperas[w - msgs_na_espera.begin()], c.espera_apos);
  EXPECT_EQ(*w, i_queda + 1) << "nothing is posted between the drop and its wait";

  EXPECT_EQ(contar_tipo(ms, "estado"), c.rastreadas);
  std::lock_guard lk(voo->trava);
  // Same tracker: the start-of-tracking event exists once, and the first step
  // after the new warm-up spans about one second.
  const auto iniciados = std::count_if(voo->r.eventos.begin(), voo->r.eventos.end(), [](auto& e) {
    return e.texto.rfind("Darevuze iniciado", 0) == 0;
  });
  EXPECT_EQ(iniciados, 1);
  EXPECT_DOUBLE_EQ(voo->r.t, static_cast<double>(c.rastreadas));
  EXPECT_DOUBLE_EQ(voo->amostra->lat, parado(9).lat);
}

INSTANTIATE_TEST_SUITE_P(
    Voo, Queda,
    ::testing::Values(CasoQueda{"vinte_vazias",
                                vezes(5, S()) + std::vector{S()} + vezes(20, V()) + vezes(5, S()) +
                                    std::vector{S(parado(9))},
                                "sem dados por 20 s", 1, 2, 2},
                      // The count starts again at the new connect: two more incomplete
                      // readings do not drop the source a second time.
                      CasoQueda{"vinte_vazias_e_mais_duas",
                                vezes(5, S()) + std::vector{S()} + vezes(20, V()) + vezes(2, V()) +
                                    vezes(5, S()) + std::vector{S(parado(9))},
                                "sem dados por 20 s", 1, 2, 2},
                      CasoQueda{"falha_de_leitura",
                                vezes(5, S()) + std::vector{S(), F("simulador fechou")} +
                                    vezes(5, S()) + std::vector{S(parado(9))},
                                "simulador fechou", 3, 2, 2},
                      CasoQueda{"falha_no_aquecimento",
                                vezes(2, S()) + std::vector{F("sumiu no menu")} + vezes(5, S()) +
                                    std::vector{S(parado(9))},
                                "sumiu no menu", 3, 1, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LacoVoo, MenosDeVinteVaziasSoZeramAContagem) {
  struct Caso {
    const char* nome;
    std::vector<Passo> depois;
  };
  const std::vector<Caso> casos = {
      {"dezenove_e_uma_completa", vezes(19, V()) + std::vector{S(parado(9))}},
      {"duas_vezes_dezenove",
       vezes(19, V()) + std::vector{S()} + vezes(19, V()) + std::vector{S(parado(9))}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    fila = std::make_shared<FilaMensagens>();
    criar(vezes(5, S()) + std::vector{S()} + c.depois);
    const auto ms = voar();

    EXPECT_EQ(fonte->contar("conectar"), 1);
    EXPECT_EQ(fonte->contar("desconectar"), 1);
    EXPECT_EQ(contar(ms, "sim", false), 0);
    for (const auto& l : logs(ms)) EXPECT_EQ(l.find("Perdi o simulador"), std::string::npos) << l;
    int vazias = 0;
    for (const auto& p : c.depois) vazias += p.tipo == Passo::Tipo::vazia;
    EXPECT_EQ(contar(ms, "sim", "vazio"), vazias);
    std::lock_guard lk(voo->trava);
    EXPECT_DOUBLE_EQ(voo->amostra->lat, parado(9).lat);
    // A step after incomplete readings leaves out their waits: only the first
    // tracked step (one second) counts.
    EXPECT_DOUBLE_EQ(voo->r.t, 1.0);
  }
}

TEST_F(LacoVoo, CadaEventoNovoViraUmaLinhaDeLog) {
  rastreio::Amostra slew = parado();
  slew.slew = true;
  criar(vezes(5, S()) + std::vector{S(), S(slew)});
  const auto ms = voar();

  const auto ls = logs(ms);
  const std::vector<std::string> esperadas = {
      "• Darevuze iniciado — combustível a bordo 4000 kg",
      "⚠ Modo slew usado  (-10)",
  };
  auto it = std::find(ls.begin(), ls.end(), esperadas[0]);
  ASSERT_NE(it, ls.end());
  ASSERT_NE(it + 1, ls.end());
  EXPECT_EQ(*(it + 1), esperadas[1]);
  // Within a tracked cycle: ("sim", true), its event lines, then ("estado").
  for (size_t i = 0; i < ms.size(); ++i) {
    if (ms[i].tipo == "log" && ms[i].carga == Json(esperadas[1])) {
      ASSERT_GE(i, 1u);
      EXPECT_EQ(ms[i - 1].tipo, "sim");
      ASSERT_LT(i + 1, ms.size());
      EXPECT_EQ(ms[i + 1].tipo, "estado");
    }
  }
}

// The pacing wait makes a tracked cycle last about one second after the
// reading, whatever the upload took, and never waits less than 0.05 s.
TEST_F(LacoVoo, RitmoDescontaOTempoDoEnvio) {
  struct Caso {
    const char* nome;
    double envio_s;  // time the site takes to answer
    double espera;   // the pacing wait that follows
  };
  for (const auto& c : {Caso{"instantaneo", 0, 1}, Caso{"lento", 0.25, 0.75},
                        Caso{"mais_de_um_segundo", 2, 0.05}}) {
    SCOPED_TRACE(c.nome);
    fila = std::make_shared<FilaMensagens>();
    criar(vezes(5, S()) + vezes(2, S()));
    site.definir_ao_receber([&] { rel.avancar(c.envio_s); });
    voar();
    site.definir_ao_receber(nullptr);
    ASSERT_EQ(esperas.size(), 7u);
    // Epoch seconds carry about 1e-7 s of resolution.
    EXPECT_NEAR(esperas[5], c.espera, 1e-6);
    // The second step spans the upload and the wait.
    std::lock_guard lk(voo->trava);
    EXPECT_NEAR(voo->r.t, 1 + c.envio_s + c.espera, 1e-6);
  }
}

struct CasoParada {
  const char* nome;
  std::vector<Passo> leituras;
  std::deque<bool> conexoes;
  size_t na_espera;     // 1-based
  double espera;        // the length of that wait
  int leituras_feitas;  // calls of ler before the loop ended
  int rastreadas;
};
void PrintTo(const CasoParada& c, std::ostream* os) {
  *os << c.nome;
}

class ParadaNaEspera : public LacoVoo, public ::testing::WithParamInterface<CasoParada> {};

TEST_P(ParadaNaEspera, TerminaNaHoraDesconectaESalva) {
  const auto& c = GetParam();
  criar(c.leituras, c.conexoes);
  parar_na_espera = c.na_espera;
  const auto ms = voar();

  ASSERT_EQ(esperas.size(), c.na_espera);
  EXPECT_DOUBLE_EQ(esperas.back(), c.espera);
  EXPECT_EQ(fonte->contar("ler"), c.leituras_feitas);
  EXPECT_EQ(fonte->chamadas.back(), "desconectar");
  EXPECT_EQ(contar_tipo(ms, "estado"), c.rastreadas);

  // The final save holds the tracker as it stands.
  ASSERT_TRUE(std::filesystem::exists(arq));
  const Json reg = registro_salvo();
  std::lock_guard lk(voo->trava);
  EXPECT_EQ(reg["rastreador"], voo->r.para_dict());
  EXPECT_EQ(reg["enviados_pos"], voo->enviados_pos);
  EXPECT_EQ(reg["enviados_ev"], voo->enviados_ev);
}

INSTANTIATE_TEST_SUITE_P(
    Voo, ParadaNaEspera,
    ::testing::Values(
        CasoParada{"reconexao", {S()}, {false}, 1, 5, 0, 0},
        CasoParada{"apos_falha", vezes(6, S()) + std::vector{F("x"), S()}, {}, 7, 3, 7, 1},
        CasoParada{"apos_vazia", vezes(6, S()) + std::vector{V(), S()}, {}, 7, 1, 7, 1},
        CasoParada{"aquecimento", vezes(3, S()), {}, 2, 1, 2, 0},
        CasoParada{"ritmo", vezes(7, S()), {}, 6, 1, 6, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LacoVoo, ParadoAntesDeRastrearSalvaOEstadoInicial) {
  criar({S()}, {false});
  parar_na_espera = 1;
  voar();
  const Json reg = registro_salvo();
  EXPECT_EQ(reg["rastreador"], rastreio::Rastreador(ENVIO_S, rel).para_dict());
  EXPECT_EQ(reg["enviados_pos"], 0);
  EXPECT_EQ(reg["enviados_ev"], 0);
  EXPECT_TRUE(site.pedidos().empty());
}

// Sources that hold the worker for real time, to check the thread itself.
class FonteAusente final : public fontes::Fonte {
 public:
  void conectar() override { throw fontes::ErroFonte("sem simulador"); }
  std::optional<rastreio::Amostra> ler() override { return std::nullopt; }
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "MSFS"; }
};

class FontePresa final : public fontes::Fonte {
 public:
  struct Controle {
    std::mutex m;
    std::condition_variable cv;
    bool lendo = false;
    bool soltar = false;
    std::atomic<bool> destruida{false};
  };
  explicit FontePresa(std::shared_ptr<Controle> c) : c_(std::move(c)) {}
  ~FontePresa() override { c_->destruida = true; }
  void conectar() override {}
  std::optional<rastreio::Amostra> ler() override {
    std::unique_lock lk(c_->m);
    c_->lendo = true;
    c_->cv.notify_all();
    c_->cv.wait(lk, [&] { return c_->soltar; });
    return std::nullopt;
  }
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "MSFS"; }

 private:
  std::shared_ptr<Controle> c_;
};

// The system clock, which tells the test each time a wait begins and how long it is.
class RelogioQueAvisa final : public Relogio {
 public:
  double agora() const override { return relogio_sistema().agora(); }
  double monotono() const override { return relogio_sistema().monotono(); }
  bool esperar(Parada& parada, double s) const override {
    {
      std::lock_guard lk(m_);
      esperas_.push_back(s);
    }
    cv_.notify_all();
    return relogio_sistema().esperar(parada, s);
  }
  // Blocks until a wait has begun; returns the length of the first.
  double primeira_espera() const {
    std::unique_lock lk(m_);
    // Bounded only so that a worker that never waits fails the test instead of hanging it.
    cv_.wait_for(lk, std::chrono::seconds(30), [&] { return !esperas_.empty(); });
    return esperas_.empty() ? -1 : esperas_.front();
  }

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  mutable std::vector<double> esperas_;
};

TEST(VooThread, PararAcordaAEsperaDeReconexao) {
  PastaTemporaria pasta;
  SiteLocal site;
  RelogioQueAvisa relogio;
  auto voo = std::make_shared<Voo>(site.cliente(), info_exemplo(), std::make_unique<FonteAusente>(),
                                   std::make_shared<FilaMensagens>(), std::nullopt, relogio,
                                   pasta.caminho() / "v.json");
  voo->iniciar();
  // The first connect fails at once and the worker settles into its 5 s wait.
  EXPECT_EQ(relogio.primeira_espera(), 5);
  EXPECT_FALSE(voo->terminou());
  voo->parar.definir();
  const bool acordou = voo->esperar_fim(3.0);
  EXPECT_TRUE(acordou);
  if (!acordou) voo->esperar_fim(30);  // the worker reads the clock to its end
  EXPECT_TRUE(std::filesystem::exists(pasta.caminho() / "v.json"));
}

TEST(VooThread, TrabalhadorLargadoTerminaSozinho) {
  PastaTemporaria pasta;
  SiteLocal site;
  auto controle = std::make_shared<FontePresa::Controle>();
  auto voo =
      std::make_shared<Voo>(site.cliente(), info_exemplo(), std::make_unique<FontePresa>(controle),
                            std::make_shared<FilaMensagens>(), std::nullopt, relogio_sistema(),
                            pasta.caminho() / "v.json");
  voo->iniciar();
  {
    std::unique_lock lk(controle->m);
    controle->cv.wait(lk, [&] { return controle->lendo; });
  }
  // Stuck in a read: the bounded wait gives up and the window drops the worker.
  voo->parar.definir();
  EXPECT_FALSE(voo->esperar_fim(0.2));
  std::weak_ptr<Voo> fraco = voo;
  voo.reset();
  EXPECT_FALSE(fraco.expired());
  {
    std::lock_guard lk(controle->m);
    controle->soltar = true;
  }
  controle->cv.notify_all();
  // The thread ends its loop, saves, and releases the worker and its source.
  for (int i = 0; i < 500 && !controle->destruida; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(controle->destruida);
  EXPECT_TRUE(fraco.expired());
  EXPECT_TRUE(std::filesystem::exists(pasta.caminho() / "v.json"));
}

}  // namespace
}  // namespace darevuze::voo::teste
