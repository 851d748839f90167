// The Windows SimConnect adapter for real: SimConnect.dll loaded from the
// program's folder (our stand-in, tests/windows/simconnect_falso.cpp), driven
// through FonteMSFS as the flight worker drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/disco.h"
#include "flight/voo.h"
#include "site/site.h"
#include "sources/fontes.h"
#include "sources/simconnect_api.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/flight/apoio.h"
#include "tests/windows/apoio_windows.h"
#include "tests/windows/simulador_falso.h"

namespace {

namespace fs = std::filesystem;
namespace apoio = darevuze::voo::teste;
namespace sc = darevuze::fontes::simconnect;
using darevuze::fontes::ErroFonte;
using darevuze::fontes::FonteMSFS;
using darevuze::fontes::VARS;
using darevuze::rastreio::Amostra;
using darevuze::teste::SimuladorFalso;
using darevuze::teste::Trava;
using namespace std::chrono_literals;

// STATUS_PIPE_BROKEN, as a dispatch returns it once the simulator has crashed.
const HRESULT PIPE_QUEBRADO = static_cast<HRESULT>(0xC000014BL);

struct ValorVar {
  const char* variavel;
  double valor;
};

// A cruise reading in which every conversion shows.
const std::vector<ValorVar> VALORES_BASE = {
    {"PLANE LATITUDE", -23.4356},
    {"PLANE LONGITUDE", -46.4731},
    {"PLANE ALTITUDE", 2459},
    {"PLANE ALT ABOVE GROUND", 1500},
    {"AIRSPEED INDICATED", 180},
    {"GROUND VELOCITY", 195},
    {"PLANE HEADING DEGREES TRUE", 97.5},
    {"VERTICAL SPEED", -650},
    {"SIM ON GROUND", 0},
    {"BRAKE PARKING POSITION", 0.51},
    {"LIGHT LANDING", 0.5},
    {"FUEL TOTAL QUANTITY WEIGHT", 1000},
    {"PLANE TOUCHDOWN NORMAL VELOCITY", -3.5},
    {"IS SLEW ACTIVE", 0},
    {"SIMULATION RATE", 4},
    {"GENERAL ENG COMBUSTION:1", 0},
    {"GENERAL ENG COMBUSTION:2", 1},
    {"PUSHBACK STATE", 1},
};

class SimConnectFalso : public ::testing::Test {
 protected:
  void SetUp() override {
    *sim = SimuladorFalso{};
    sim->quadros_por_s = 100;
    sim->t_base = darevuze::teste::agora_s();
    for (const auto& v : VALORES_BASE) darevuze::teste::definir_variavel(*sim, v.variavel, v.valor);
  }

  void TearDown() override { darevuze::teste::mudar_pasta_atual(pasta_inicial_); }

  // The simulator makes frames only when the test says so.
  void quadros_do_teste() { darevuze::teste::mudar_quadros(*sim, 0); }
  void avancar(long long n) { darevuze::teste::avancar_quadros(*sim, n); }

  // On the test's frames: the first read sends the request, and the frame
  // after it is the first one the simulator sends.
  std::optional<Amostra> primeira_amostra() {
    fonte.conectar();
    if (auto a = fonte.ler()) return a;
    avancar(1);
    return fonte.ler();
  }

  // The first frame comes a frame after the request: read until a sample
  // arrives, for at most a second.
  std::optional<Amostra> ler_ate_amostra() {
    for (int i = 0; i < 100; ++i) {
      if (auto a = fonte.ler()) return a;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  void esperar_fechado() {
    try {
      fonte.ler();
      ADD_FAILURE() << "ler deveria falhar";
    } catch (const ErroFonte& e) {
      EXPECT_STREQ(e.what(), "SimConnect fechado");
    }
  }

  SimuladorFalso* sim = darevuze_simulador_falso();
  FonteMSFS fonte;
  const fs::path pasta_inicial_ = fs::current_path();
};

TEST_F(SimConnectFalso, LeituraCompletaComTodasAsConversoes) {
  fonte.conectar();
  const auto a = ler_ate_amostra();
  ASSERT_TRUE(a.has_value());
  EXPECT_DOUBLE_EQ(a->lat, -23.4356);
  EXPECT_DOUBLE_EQ(a->lon, -46.4731);
  EXPECT_DOUBLE_EQ(a->alt_ft, 2459);
  EXPECT_DOUBLE_EQ(a->agl_ft, 1500);
  EXPECT_DOUBLE_EQ(a->ias_kt, 180);
  EXPECT_DOUBLE_EQ(a->gs_kt, 195);
  EXPECT_DOUBLE_EQ(a->proa, 97.5);
  EXPECT_DOUBLE_EQ(a->vs_fpm, -650);
  EXPECT_FALSE(a->no_chao);
  EXPECT_TRUE(a->motores) << "engine 2 alone runs";
  EXPECT_TRUE(a->freio_estac) << "0.51";
  EXPECT_FALSE(a->luz_pouso) << "0.5";
  ASSERT_TRUE(a->combustivel_kg.has_value());
  EXPECT_DOUBLE_EQ(*a->combustivel_kg, 453.59237);
  ASSERT_TRUE(a->toque_fpm.has_value());
  EXPECT_DOUBLE_EQ(*a->toque_fpm, -210);
  EXPECT_FALSE(a->slew);
  EXPECT_DOUBLE_EQ(a->taxa_sim, 4);
  EXPECT_TRUE(a->pushback) << "state 1";

  // One data definition with the eighteen variables in order, sent every frame.
  Trava t(*sim);
  EXPECT_EQ(sim->aberturas, 1);
  EXPECT_EQ(sim->definicoes, 1);
  EXPECT_EQ(sim->pedidos, 1);
  ASSERT_EQ(sim->datums, static_cast<int>(VARS.size()));
  for (std::size_t i = 0; i < VARS.size(); ++i)
    EXPECT_EQ(sim->datum_nomes[i], std::string(VARS[i].variavel)) << i;
  EXPECT_EQ(sim->periodo, sc::PERIODO_VISUAL_FRAME);
  EXPECT_EQ(sim->intervalo, 0u);
  // Every frame, whole: a "changed values only" flag would send nothing for a
  // parked aircraft, and the worker would reconnect at the gate.
  EXPECT_EQ(sim->marcas, 0u);
  EXPECT_EQ(sim->origem, 0u);
  EXPECT_EQ(sim->limite, 0u);
}

TEST_F(SimConnectFalso, ValoresNeutrosDoSimulador) {
  for (const auto& [variavel, valor] : std::vector<ValorVar>{
           {"PLANE TOUCHDOWN NORMAL VELOCITY", 0}, {"SIMULATION RATE", 0}, {"PUSHBACK STATE", 3}})
    darevuze::teste::definir_variavel(*sim, variavel, valor);
  fonte.conectar();
  const auto a = ler_ate_amostra();
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->toque_fpm.has_value());
  EXPECT_DOUBLE_EQ(a->taxa_sim, 1);
  EXPECT_FALSE(a->pushback);
}

// Each variable moves by one per frame: the values of a reading all carry the
// frame number of the newest frame the simulator had made, however many frames
// came since the last reading.
TEST_F(SimConnectFalso, UmaLeituraTrazOQuadroMaisNovoInteiro) {
  quadros_do_teste();
  for (const auto& v : VALORES_BASE)
    darevuze::teste::definir_variavel(*sim, v.variavel, v.valor, 1);
  ASSERT_TRUE(primeira_amostra().has_value());
  for (const long long n : {1LL, 3LL, 12LL, 250LL, 5000LL}) {
    SCOPED_TRACE(std::to_string(n) + " quadros");
    avancar(n);
    long long agora;
    {
      Trava t(*sim);
      agora = darevuze::teste::quadro_atual(*sim);
    }
    const auto a = fonte.ler();
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->lat - (-23.4356), static_cast<double>(agora), 1e-6);
    EXPECT_NEAR(a->lon - (-46.4731), static_cast<double>(agora), 1e-6);
    EXPECT_NEAR(a->alt_ft - 2459, static_cast<double>(agora), 1e-6);
    EXPECT_NEAR(a->proa - 97.5, static_cast<double>(agora), 1e-6);
    EXPECT_NEAR(a->vs_fpm - (-650), static_cast<double>(agora), 1e-6);
  }
}

// The values of one reading come from the snapshot its `encerrado` took, even
// when frames arrive, and time passes, between two of them.
TEST_F(SimConnectFalso, ValoresDeUmaLeituraNaoMisturamQuadros) {
  quadros_do_teste();
  darevuze::teste::definir_variavel(*sim, "PLANE LATITUDE", 0, 1);
  darevuze::teste::definir_variavel(*sim, "PLANE LONGITUDE", 0, 1);
  auto sc_ = darevuze::fontes::abrir_simconnect();
  const int lat = sc_->pedir("PLANE LATITUDE", "Degrees", 200ms);
  const int lon = sc_->pedir("PLANE LONGITUDE", "Degrees", 200ms);
  ASSERT_FALSE(sc_->encerrado());
  avancar(1);
  ASSERT_FALSE(sc_->encerrado());
  const auto a = sc_->valor(lat);
  ASSERT_TRUE(a.has_value());
  avancar(7);
  // Past any "same reading" window a clock-based grouping would use.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(sc_->valor(lon), a) << "the same frame as the latitude";
  ASSERT_FALSE(sc_->encerrado());
  EXPECT_EQ(sc_->valor(lon), *a + 7) << "the next reading has the newest frame";
  sc_->fechar();
}

// After a stall the backlog may be longer than one dispatch takes. A drain cut
// at its cap holds old frames: the reading is incomplete rather than old values
// passed off as fresh, and the next one, caught up, has the newest frame.
TEST_F(SimConnectFalso, AtrasoLongoNaoPareceFresco) {
  quadros_do_teste();
  darevuze::teste::definir_variavel(*sim, "PLANE ALTITUDE", 0, 1);
  ASSERT_TRUE(primeira_amostra().has_value());
  std::this_thread::sleep_for(1200ms);  // longer than a value may be old
  avancar(12000);                       // more messages than one dispatch takes
  EXPECT_EQ(fonte.ler(), std::nullopt);
  const auto a = fonte.ler();
  ASSERT_TRUE(a.has_value());
  Trava t(*sim);
  EXPECT_DOUBLE_EQ(a->alt_ft, static_cast<double>(darevuze::teste::quadro_atual(*sim)));
}

TEST_F(SimConnectFalso, MensagemDeSaidaFechaAteReconectar) {
  fonte.conectar();
  ASSERT_TRUE(ler_ate_amostra().has_value());
  {
    Trava t(*sim);
    sim->sair = true;
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    esperar_fechado();
  }
  fonte.desconectar();
  {
    Trava t(*sim);
    sim->sair = false;
    EXPECT_EQ(sim->fechamentos, 1);
  }
  fonte.conectar();
  EXPECT_TRUE(ler_ate_amostra().has_value());
  Trava t(*sim);
  EXPECT_EQ(sim->aberturas, 2);
}

// A simulator that crashes sends no quit message: its dispatch fails with
// something other than "nothing pending", and that ends the connection.
TEST_F(SimConnectFalso, QuedaSemMensagemDeSaidaFechaAConexao) {
  for (const HRESULT falha : {PIPE_QUEBRADO, HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), E_HANDLE}) {
    SCOPED_TRACE(falha);
    fonte.conectar();
    ASSERT_TRUE(ler_ate_amostra().has_value());
    {
      Trava t(*sim);
      sim->resultado_despacho = falha;
    }
    esperar_fechado();
    {
      Trava t(*sim);
      sim->resultado_despacho = S_OK;
    }
    esperar_fechado();  // stays closed though the dispatch would work again
    fonte.desconectar();
  }
}

// A simulator that hangs stops sending frames; values more than a second old
// count as missing, so readings turn incomplete until frames come back.
TEST_F(SimConnectFalso, ValoresQueParamDeChegarDaoLeituraIncompleta) {
  fonte.conectar();
  ASSERT_TRUE(ler_ate_amostra().has_value());
  darevuze::teste::mudar_quadros(*sim, 0);
  EXPECT_TRUE(fonte.ler().has_value()) << "still fresh";
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(fonte.ler(), std::nullopt);
  EXPECT_EQ(fonte.ler(), std::nullopt);
  darevuze::teste::mudar_quadros(*sim, 100);
  EXPECT_TRUE(ler_ate_amostra().has_value()) << "the same connection reads again";
  Trava t(*sim);
  EXPECT_EQ(sim->aberturas, 1);
}

TEST_F(SimConnectFalso, SimuladorAusenteFalhaAoConectar) {
  {
    Trava t(*sim);
    sim->resultado_abrir = E_FAIL;
  }
  try {
    fonte.conectar();
    ADD_FAILURE() << "conectar deveria falhar";
  } catch (const ErroFonte& e) {
    EXPECT_STREQ(e.what(), "MSFS não encontrado — o simulador está aberto?");
  }
  esperar_fechado();
}

struct CasoRecusa {
  const char* nome;
  const char* recusar;   // variable or unit the simulator refuses
  const char* variavel;  // named in the notice; null when the refusal names none
  const char* unidade;
  bool amostra;  // readings stay complete
  // Variables whose packet id the simulator does not tell.
  std::array<const char*, 2> sem_envio{};
};

void PrintTo(const CasoRecusa& c, std::ostream* os) {
  *os << c.nome;
}

class RecusaSimConnect : public SimConnectFalso,
                         public ::testing::WithParamInterface<CasoRecusa> {};

// A refused variable is told once, by name, not taken for a pilot in a menu.
TEST_P(RecusaSimConnect, AvisaUmaVezPeloNome) {
  const CasoRecusa& c = GetParam();
  std::strcpy(sim->recusar, c.recusar);
  for (int i = 0; i < 2; ++i)
    if (c.sem_envio[i]) std::strcpy(sim->sem_envio[i], c.sem_envio[i]);
  quadros_do_teste();
  const std::optional<Amostra> a = primeira_amostra();
  EXPECT_EQ(a.has_value(), c.amostra);
  const std::vector<std::string> avisos = fonte.avisos();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], c.variavel ? std::string("SimConnect recusou a variável \"") + c.variavel +
                                        "\" (" + c.unidade + "): nome ou unidade não reconhecidos."
                                  : std::string("SimConnect informou um erro: nome ou unidade não "
                                                "reconhecidos."));
  if (a && std::string(c.recusar) == "FUEL TOTAL QUANTITY WEIGHT") {
    EXPECT_FALSE(a->combustivel_kg.has_value());
    EXPECT_DOUBLE_EQ(a->vs_fpm, -650) << "the variables before it keep their places";
    EXPECT_DOUBLE_EQ(a->taxa_sim, 4) << "and those after it";
    EXPECT_TRUE(a->pushback);
    EXPECT_EQ(a->toque_fpm.has_value(), !c.sem_envio[1])
        << "the uncertain stretch reads as missing";
  }
  avancar(1);
  fonte.ler();
  fonte.desconectar();
  fonte.conectar();
  for (int i = 0; i < 3; ++i) {
    fonte.ler();
    avancar(1);
  }
  EXPECT_TRUE(fonte.avisos().empty()) << "told once, also after a reconnect";
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, RecusaSimConnect,
    ::testing::Values(CasoRecusa{"essencial", "PLANE LATITUDE", "PLANE LATITUDE", "Degrees", false},
                      CasoRecusa{"unidade_essencial", "Feet per minute", "VERTICAL SPEED",
                                 "Feet per minute", false},
                      CasoRecusa{"nao_essencial", "FUEL TOTAL QUANTITY WEIGHT",
                                 "FUEL TOTAL QUANTITY WEIGHT", "Pounds", true},
                      // The refusal's packet matches no id the adapter holds: the
                      // one variable without an id between its neighbours is it.
                      CasoRecusa{"sem_id_deduzida",
                                 "FUEL TOTAL QUANTITY WEIGHT",
                                 "FUEL TOTAL QUANTITY WEIGHT",
                                 "Pounds",
                                 true,
                                 {"FUEL TOTAL QUANTITY WEIGHT", nullptr}},
                      // Two neighbours without ids: which one went is unknown, the
                      // frame's count says one did; both read as missing.
                      CasoRecusa{"sem_id_ambigua",
                                 "FUEL TOTAL QUANTITY WEIGHT",
                                 nullptr,
                                 nullptr,
                                 true,
                                 {"FUEL TOTAL QUANTITY WEIGHT", "PLANE TOUCHDOWN NORMAL VELOCITY"}},
                      CasoRecusa{"sem_id_essencial",
                                 "PLANE LATITUDE",
                                 "PLANE LATITUDE",
                                 "Degrees",
                                 false,
                                 {"PLANE LATITUDE", nullptr}}),
    [](const auto& info) { return std::string(info.param.nome); });

// The DLL exports what the adapter takes, no more and no less.
TEST_F(SimConnectFalso, DllExportaExatamenteAsFuncoesDoAdaptador) {
  const fs::path dll = darevuze::teste::pasta_do_programa() / L"SimConnect.dll";
  std::vector<std::string> exportadas = darevuze::teste::exportacoes(dll);
  std::vector<std::string> usadas(sc::FUNCOES.begin(), sc::FUNCOES.end());
  std::sort(exportadas.begin(), exportadas.end());
  std::sort(usadas.begin(), usadas.end());
  EXPECT_EQ(exportadas, usadas);
}

// A SimConnect.dll planted in the current folder is never the one loaded.
TEST_F(SimConnectFalso, IscaNaPastaAtualNaoEhCarregada) {
  const fs::path isca = darevuze::teste::pasta_do_programa().parent_path() / L"isca";
  ASSERT_TRUE(fs::exists(isca / L"SimConnect.dll"));
  darevuze::teste::mudar_pasta_atual(isca);
  fonte.conectar();
  EXPECT_TRUE(ler_ate_amostra().has_value());
  Trava t(*sim);
  EXPECT_EQ(sim->isca_carregada, 0);
  EXPECT_EQ(sim->aberturas, 1);
}

// The flight worker on its own thread, reading FonteMSFS on the stand-in, ten
// times faster than real time, uploading to the flight tests' local site; the
// test watches its messages.
class VooNoSimulador {
 public:
  explicit VooNoSimulador(const fs::path& arq_voo)
      : fila_(std::make_shared<darevuze::voo::FilaMensagens>()),
        voo_(std::make_shared<darevuze::voo::Voo>(site_.cliente(), darevuze::Json{{"voo_id", 77}},
                                                  std::make_unique<FonteMSFS>(), fila_,
                                                  std::nullopt, relogio_, arq_voo)),
        fio_([v = voo_] { v->run(); }) {}
  ~VooNoSimulador() { parar(); }

  void parar() {
    voo_->parar.definir();
    if (fio_.joinable()) fio_.join();
    _drenar();
  }

  // Waits (at most 30 s) until `condicao` holds over the messages so far.
  template <typename Condicao>
  bool esperar(const char* o_que, Condicao condicao) {
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limite) {
      _drenar();
      if (condicao()) return true;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "esperando " << o_que;
    return false;
  }

  int contar(const std::string& tipo, const darevuze::Json& carga) const {
    return apoio::contar(ms_, tipo, carga);
  }
  int contar_tipo(const std::string& tipo) const { return apoio::contar_tipo(ms_, tipo); }
  // The log lines that start with any of `inicios`, in order.
  std::vector<std::string> logs(std::initializer_list<const char*> inicios) const {
    std::vector<std::string> r;
    for (const std::string& linha : apoio::logs(ms_))
      if (std::any_of(inicios.begin(), inicios.end(),
                      [&](const char* i) { return linha.rfind(i, 0) == 0; }))
        r.push_back(linha);
    return r;
  }

 private:
  void _drenar() {
    for (auto& m : apoio::drenar(*fila_)) ms_.push_back(std::move(m));
  }

  const darevuze::RelogioAcelerado relogio_{10};
  apoio::SiteLocal site_{&relogio_};
  std::shared_ptr<darevuze::voo::FilaMensagens> fila_;
  std::shared_ptr<darevuze::voo::Voo> voo_;
  std::thread fio_;
  std::vector<darevuze::voo::Mensagem> ms_;
};

const std::string CONECTADO = "Simulador conectado. Aguardando leituras estáveis…";
const std::string ESTAVEIS = "Leituras estáveis. Acompanhando o voo.";

// A short flight: connect, warm-up, readings, a simulator crash, reconnect,
// and the resume file written.
TEST_F(SimConnectFalso, VooComQuedaDoSimuladorEReconexao) {
  darevuze::teste::PastaTemporaria pasta;
  const fs::path arq_voo = pasta.caminho() / "voo_em_andamento.json";
  const std::string perdi =
      "Perdi o simulador (SimConnect fechado). O voo continua salvo — tentando reconectar…";
  VooNoSimulador voo(arq_voo);

  bool ok =
      voo.esperar("três leituras acompanhadas", [&] { return voo.contar_tipo("estado") >= 3; });
  if (ok) {
    Trava t(*sim);
    sim->resultado_despacho = PIPE_QUEBRADO;
    sim->resultado_abrir = E_FAIL;  // the simulator is gone
  }
  ok = ok && voo.esperar("a queda", [&] { return voo.contar("log", perdi) == 1; });
  ok = ok && voo.esperar("duas tentativas de reconectar", [&] {
    Trava t(*sim);
    return sim->aberturas >= 3;
  });
  const long estados_antes = voo.contar_tipo("estado");
  if (ok) {
    Trava t(*sim);
    sim->resultado_despacho = S_OK;
    sim->resultado_abrir = S_OK;  // the simulator is back
  }
  ok = ok && voo.esperar("o voo acompanhado de novo", [&] {
    return voo.contar("log", ESTAVEIS) == 2 && voo.contar_tipo("estado") >= estados_antes + 2;
  });
  voo.parar();
  ASSERT_TRUE(ok);

  EXPECT_EQ(voo.logs({"Simulador", "Leituras", "Perdi"}),
            (std::vector<std::string>{CONECTADO, ESTAVEIS, perdi, CONECTADO, ESTAVEIS}));
  {
    Trava t(*sim);
    EXPECT_GE(sim->aberturas, 4) << "one connect, two or more failed attempts, one reconnect";
    EXPECT_EQ(sim->fechamentos, 2) << "the dropped connection and the last one";
  }

  ASSERT_TRUE(fs::exists(arq_voo)) << "resume file missing";
  const darevuze::Json registro = darevuze::Json::parse(apoio::ler_arquivo(arq_voo));
  EXPECT_EQ(registro.at("info").at("voo_id"), 77);
  const auto& rastreador = registro.at("rastreador");
  EXPECT_FALSE(rastreador.at("eventos").empty());
  EXPECT_NEAR(rastreador.at("posicoes").at(0).at("lat").get<double>(), -23.4356, 1e-9);
  EXPECT_TRUE(darevuze::temporarios(arq_voo).empty());
}

// A refused essential variable: the pilot's log names it once, and the worker
// drops and reconnects after 20 incomplete readings, as for a stalled simulator.
TEST_F(SimConnectFalso, VooComVariavelEssencialRecusada) {
  std::strcpy(sim->recusar, "PLANE LATITUDE");
  darevuze::teste::PastaTemporaria pasta;
  const std::string aviso =
      "SimConnect recusou a variável \"PLANE LATITUDE\" (Degrees): nome ou unidade não "
      "reconhecidos.";
  const std::string sem_dados =
      "Perdi o simulador (sem dados por 20 s). O voo continua salvo — tentando reconectar…";
  VooNoSimulador voo(pasta.caminho() / "voo_em_andamento.json");
  const bool ok = voo.esperar("duas quedas por falta de dados",
                              [&] { return voo.contar("log", sem_dados) == 2; });
  voo.parar();
  ASSERT_TRUE(ok);
  EXPECT_EQ(voo.contar("log", aviso), 1);
  EXPECT_EQ(voo.contar_tipo("estado"), 0) << "nothing reaches the tracker";
  EXPECT_EQ(voo.logs({"Simulador", "SimConnect", "Perdi"}),
            (std::vector<std::string>{CONECTADO, aviso, sem_dados, CONECTADO, sem_dados}));
}

}  // namespace
