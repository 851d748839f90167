/*
 * Drives the MSFS source against an in-memory simulator and checks the samples, errors and closes
 * that come out. A factory taken from Simulador hands the source fake connections; the source
 * registers its variables on them in conectar and reads them back by id in ler. Values and
 * injected failures sit in the shared Simulador, so a test can change them while a connection is
 * open, and the Conexao records stay there for inspection. Tables cover conversions and incomplete
 * readings, then come the connection life cycle and the way process elevation changes the error of
 * a failed connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sources/fontes.h"
#include "sources/processos_sim.h"

namespace {

using darevuze::fontes::AbrirSimConnect;
using darevuze::fontes::ErroFonte;
using darevuze::fontes::FonteMSFS;
using darevuze::fontes::SimConnect;
using darevuze::rastreio::Amostra;
using namespace std::chrono_literals;

// What the test sees of one connection; kept after the source drops it.
struct Conexao {
  struct Pedido {
    std::string variavel, unidade;
    std::chrono::milliseconds idade;
    // The number pedir returned for this request; valor finds the request by it.
    int id;
  };
  std::vector<Pedido> pedidos;
  // Set by a test to play the simulator quitting; the fake only reports it, and reads of values
  // still work.
  bool encerrado = false;
  // A count and not a flag, so that closing twice is told apart from closing once.
  int fechamentos = 0;
};

// The simulator behind every connection the factory opens.
struct Simulador {
  std::map<std::string, double> valores;  // by variable name; absent = never delivered
  // In opening order. An opening replaced by ao_abrir adds nothing here, so the size counts only
  // the connections the fake itself opened.
  std::vector<std::shared_ptr<Conexao>> conexoes;
  std::function<std::unique_ptr<SimConnect>()> ao_abrir;  // replaces the opening when set
  std::string erro_ao_pedir;                              // variable whose registration throws
  std::string erro_ao_ler;                                // variable whose read throws
  bool erro_no_encerrado = false;
  std::function<void()> ao_fechar;  // runs (and may throw) on every close

  // The returned function keeps a pointer to this object, so the Simulador must stay where it is
  // and outlive every source built from it.
  AbrirSimConnect fabrica();
};

// Holds almost no state of its own: requests and closes go to the shared Conexao, and failures are
// looked up in the Simulador at the moment of the call. That is why a test may inject an error
// after conectar and clear it again without reconnecting.
class SimConnectFalso final : public SimConnect {
 public:
  SimConnectFalso(Simulador& sim, std::shared_ptr<Conexao> c, int primeiro_id)
      : sim_(sim), c_(std::move(c)), proximo_id_(primeiro_id) {}

  int pedir(const std::string& variavel, const std::string& unidade,
            std::chrono::milliseconds idade) override {
    _aberta();
    // Thrown before the request is stored, so a refused variable leaves no entry and uses up no
    // id.
    if (variavel == sim_.erro_ao_pedir) throw std::runtime_error("variável recusada");
    c_->pedidos.push_back({variavel, unidade, idade, proximo_id_});
    return proximo_id_++;
  }

  // Searches only the requests of this connection. An unknown id is a logic_error, while a known
  // variable without a value gives nullopt, so a wrong id cannot pass for a value that was not
  // delivered.
  std::optional<double> valor(int pedido) override {
    _aberta();
    for (const auto& p : c_->pedidos) {
      if (p.id != pedido) continue;
      // Checked before the value is looked up, so the read fails whether or not the variable has a
      // value.
      if (p.variavel == sim_.erro_ao_ler) throw std::runtime_error("pipe quebrado");
      auto it = sim_.valores.find(p.variavel);
      if (it == sim_.valores.end()) return std::nullopt;
      return it->second;
    }
    throw std::logic_error("pedido que esta conexão não registrou");
  }

  bool encerrado() override {
    _aberta();
    if (sim_.erro_no_encerrado) throw std::runtime_error("pipe quebrado");
    return c_->encerrado;
  }

  void fechar() override {
    _aberta();
    // Counted before the callback, because the callback may throw and a close that fails must
    // still count as one.
    ++c_->fechamentos;
    if (sim_.ao_fechar) sim_.ao_fechar();
  }

 private:
  // ADD_FAILURE records the failure without throwing, so the call goes on and the source under
  // test sees nothing unusual. Since fechar checks here before it counts, a second close also
  // fails the test.
  void _aberta() const {
    if (c_->fechamentos > 0) ADD_FAILURE() << "conexão usada depois de fechada";
  }

  Simulador& sim_;
  std::shared_ptr<Conexao> c_;
  int proximo_id_;
};

// Both the hook and the connection list are read when the source connects, not when the factory is
// made, so a test can set ao_abrir after building the source.
AbrirSimConnect Simulador::fabrica() {
  return [this]() -> std::unique_ptr<SimConnect> {
    if (ao_abrir) return ao_abrir();
    // Added before the first id is computed, so the size already includes this connection: the
    // first one starts at 1007 and the second at 2007. With 18 requests the ranges are 1007 to
    // 1024 and 2007 to 2024, which do not overlap.
    conexoes.push_back(std::make_shared<Conexao>());
    // Ids differ between connections, so a source reading old ids is caught.
    const int primeiro = 1000 * static_cast<int>(conexoes.size()) + 7;
    return std::make_unique<SimConnectFalso>(*this, conexoes.back(), primeiro);
  };
}

// A cruise reading with every variable delivered and distinct values.
const std::map<std::string, double> VALORES_BASE = {
    {"PLANE LATITUDE", -23.4356},
    {"PLANE LONGITUDE", -46.4731},
    {"PLANE ALTITUDE", 2459},
    {"PLANE ALT ABOVE GROUND", 1500},
    {"AIRSPEED INDICATED", 180},
    {"GROUND VELOCITY", 195},
    {"PLANE HEADING DEGREES TRUE", 97.5},
    {"VERTICAL SPEED", -650},
    {"SIM ON GROUND", 0},
    {"BRAKE PARKING POSITION", 1},
    {"LIGHT LANDING", 1},
    {"FUEL TOTAL QUANTITY WEIGHT", 10000},
    {"PLANE TOUCHDOWN NORMAL VELOCITY", 0},
    {"IS SLEW ACTIVE", 0},
    {"SIMULATION RATE", 1},
    {"GENERAL ENG COMBUSTION:1", 1},
    {"GENERAL ENG COMBUSTION:2", 0},
    {"PUSHBACK STATE", 3},
};

// The sample that VALORES_BASE must produce. The two have to change together, since the conversion
// table and the reconnection tests compare against this one.
Amostra amostra_base() {
  Amostra a;
  a.lat = -23.4356;
  a.lon = -46.4731;
  a.alt_ft = 2459;
  a.agl_ft = 1500;
  a.ias_kt = 180;
  a.gs_kt = 195;
  a.proa = 97.5;
  a.vs_fpm = -650;
  a.no_chao = false;
  // One running engine is enough: the base values have engine 1 at 1 and engine 2 at 0.
  a.motores = true;
  a.freio_estac = true;
  a.luz_pouso = true;
  // The simulator delivers pounds: 10000 * 0.45359237 = 4535.9237 kg.
  a.combustivel_kg = 4535.9237;
  // A touchdown velocity of 0 means no touchdown to report, so the field is empty and not 0.
  a.toque_fpm = std::nullopt;
  a.slew = false;
  a.taxa_sim = 1;
  // PUSHBACK STATE is 3 in the base values, the one state in the table that means no pushback.
  a.pushback = false;
  return a;
}

void esperar_opcional(const char* campo, const std::optional<double>& obtido,
                      const std::optional<double>& esperado) {
  SCOPED_TRACE(campo);
  // Stops before the dereference below when only one side has a value. ASSERT leaves just this
  // helper, so comparar still checks the remaining fields.
  ASSERT_EQ(obtido.has_value(), esperado.has_value());
  if (esperado) {
    EXPECT_DOUBLE_EQ(*obtido, *esperado);
  }
}

// Compares field by field with EXPECT, so one run reports every field that differs.
// EXPECT_DOUBLE_EQ allows a few units in the last place, which absorbs the rounding of the unit
// conversions.
void comparar(const Amostra& o, const Amostra& e) {
  EXPECT_DOUBLE_EQ(o.lat, e.lat);
  EXPECT_DOUBLE_EQ(o.lon, e.lon);
  EXPECT_DOUBLE_EQ(o.alt_ft, e.alt_ft);
  EXPECT_DOUBLE_EQ(o.agl_ft, e.agl_ft);
  EXPECT_DOUBLE_EQ(o.ias_kt, e.ias_kt);
  EXPECT_DOUBLE_EQ(o.gs_kt, e.gs_kt);
  EXPECT_DOUBLE_EQ(o.proa, e.proa);
  EXPECT_DOUBLE_EQ(o.vs_fpm, e.vs_fpm);
  EXPECT_EQ(o.no_chao, e.no_chao);
  EXPECT_EQ(o.motores, e.motores);
  EXPECT_EQ(o.freio_estac, e.freio_estac);
  EXPECT_EQ(o.luz_pouso, e.luz_pouso);
  esperar_opcional("combustivel_kg", o.combustivel_kg, e.combustivel_kg);
  esperar_opcional("toque_fpm", o.toque_fpm, e.toque_fpm);
  EXPECT_EQ(o.slew, e.slew);
  EXPECT_DOUBLE_EQ(o.taxa_sim, e.taxa_sim);
  EXPECT_EQ(o.pushback, e.pushback);
}

// Changes to the base values: a number sets the variable, nullopt removes it.
using Mudancas = std::map<std::string, std::optional<double>>;

// Names outside the base values are added too, which is how the case with engines 3 and 4 delivers
// variables the source does not request.
void aplicar(std::map<std::string, double>& valores, const Mudancas& m) {
  for (const auto& [nome, v] : m) {
    if (v)
      valores[nome] = *v;
    else
      valores.erase(nome);
  }
}

// GoogleTest builds a new fixture for each test, so connections and injected errors do not leak
// from one test to the next.
class FonteMSFSTeste : public ::testing::Test {
 protected:
  void SetUp() override { sim.valores = VALORES_BASE; }

  // Passes only on an ErroFonte with this exact message. A normal return is recorded as a failure,
  // and an exception of another type escapes and fails the test.
  void esperar_fechado() {
    try {
      fonte.ler();
      ADD_FAILURE() << "ler deveria falhar";
    } catch (const ErroFonte& e) {
      EXPECT_STREQ(e.what(), "SimConnect fechado");
    }
  }

  // Must be declared before fonte: members are destroyed in reverse order, and the source closes
  // its open connection on destruction, which still reads the Simulador.
  Simulador sim;
  FonteMSFS fonte{sim.fabrica()};
};

// ---- conversions ----

struct CasoConversao {
  const char* nome;
  Mudancas mudancas;
  // Edits a copy of the base sample, so a row names only the fields its changes affect; an empty
  // function means the sample stays as it was.
  std::function<void(Amostra&)> esperado;  // changes to the base sample
};

// Without this GoogleTest would print the parameter as raw bytes; it finds the function by
// argument-dependent lookup.
void PrintTo(const CasoConversao& c, std::ostream* os) {
  *os << c.nome;
}

class LeituraMSFS : public FonteMSFSTeste, public ::testing::WithParamInterface<CasoConversao> {};

TEST_P(LeituraMSFS, MontaAAmostra) {
  aplicar(sim.valores, GetParam().mudancas);
  Amostra esperada = amostra_base();
  GetParam().esperado(esperada);
  // The variables were set before connecting, but the fake looks values up at ler, so the order of
  // these two steps does not affect the result.
  fonte.conectar();
  const auto a = fonte.ler();
  ASSERT_TRUE(a.has_value());
  comparar(*a, esperada);
}

// The rows pin the edges of each conversion. Flags turn on only above 0.5, so 0.5 is false and
// 0.51 is true. Touchdown goes from feet per second to feet per minute and comes out negative
// whatever its sign: 3.5 and -3.5 both give -210. A rate of 0 or a missing one becomes 1, while
// 0.25 and 4 pass unchanged. Pushback states 0, 1 and 2 are true; 3 or a missing state is false.
const std::vector<CasoConversao> CONVERSOES = {
    {"base", {}, [](Amostra&) {}},
    {"combustivel_ausente",
     {{"FUEL TOTAL QUANTITY WEIGHT", std::nullopt}},
     [](Amostra& a) { a.combustivel_kg = std::nullopt; }},
    {"mil_libras",
     {{"FUEL TOTAL QUANTITY WEIGHT", 1000}},
     [](Amostra& a) { a.combustivel_kg = 453.59237; }},
    {"combustivel_zero",
     {{"FUEL TOTAL QUANTITY WEIGHT", 0}},
     [](Amostra& a) { a.combustivel_kg = 0.0; }},
    {"toque_positivo",
     {{"PLANE TOUCHDOWN NORMAL VELOCITY", 3.5}},
     [](Amostra& a) { a.toque_fpm = -210.0; }},
    {"toque_negativo",
     {{"PLANE TOUCHDOWN NORMAL VELOCITY", -3.5}},
     [](Amostra& a) { a.toque_fpm = -210.0; }},
    {"toque_minimo",
     {{"PLANE TOUCHDOWN NORMAL VELOCITY", 0.001}},
     [](Amostra& a) { a.toque_fpm = -0.06; }},
    {"toque_ausente", {{"PLANE TOUCHDOWN NORMAL VELOCITY", std::nullopt}}, [](Amostra&) {}},
    {"taxa_zero", {{"SIMULATION RATE", 0}}, [](Amostra& a) { a.taxa_sim = 1; }},
    {"taxa_ausente", {{"SIMULATION RATE", std::nullopt}}, [](Amostra& a) { a.taxa_sim = 1; }},
    {"taxa_4", {{"SIMULATION RATE", 4}}, [](Amostra& a) { a.taxa_sim = 4; }},
    {"taxa_um_quarto", {{"SIMULATION RATE", 0.25}}, [](Amostra& a) { a.taxa_sim = 0.25; }},
    {"pushback_0", {{"PUSHBACK STATE", 0}}, [](Amostra& a) { a.pushback = true; }},
    {"pushback_1", {{"PUSHBACK STATE", 1}}, [](Amostra& a) { a.pushback = true; }},
    {"pushback_2", {{"PUSHBACK STATE", 2}}, [](Amostra& a) { a.pushback = true; }},
    {"pushback_3", {{"PUSHBACK STATE", 3}}, [](Amostra& a) { a.pushback = false; }},
    {"pushback_ausente",
     {{"PUSHBACK STATE", std::nullopt}},
     [](Amostra& a) { a.pushback = false; }},
    {"no_chao_051", {{"SIM ON GROUND", 0.51}}, [](Amostra& a) { a.no_chao = true; }},
    {"no_chao_05", {{"SIM ON GROUND", 0.5}}, [](Amostra& a) { a.no_chao = false; }},
    {"freio_05", {{"BRAKE PARKING POSITION", 0.5}}, [](Amostra& a) { a.freio_estac = false; }},
    {"freio_ausente",
     {{"BRAKE PARKING POSITION", std::nullopt}},
     [](Amostra& a) { a.freio_estac = false; }},
    {"luz_05", {{"LIGHT LANDING", 0.5}}, [](Amostra& a) { a.luz_pouso = false; }},
    {"luz_ausente", {{"LIGHT LANDING", std::nullopt}}, [](Amostra& a) { a.luz_pouso = false; }},
    {"slew_051", {{"IS SLEW ACTIVE", 0.51}}, [](Amostra& a) { a.slew = true; }},
    {"slew_05", {{"IS SLEW ACTIVE", 0.5}}, [](Amostra& a) { a.slew = false; }},
    {"motor2_so",
     {{"GENERAL ENG COMBUSTION:1", 0}, {"GENERAL ENG COMBUSTION:2", 1}},
     [](Amostra& a) { a.motores = true; }},
    {"motor2_051",
     {{"GENERAL ENG COMBUSTION:1", 0}, {"GENERAL ENG COMBUSTION:2", 0.51}},
     [](Amostra& a) { a.motores = true; }},
    {"motor1_05",
     {{"GENERAL ENG COMBUSTION:1", 0.5}, {"GENERAL ENG COMBUSTION:2", 0}},
     [](Amostra& a) { a.motores = false; }},
    {"motores_ausentes",
     {{"GENERAL ENG COMBUSTION:1", std::nullopt}, {"GENERAL ENG COMBUSTION:2", std::nullopt}},
     [](Amostra& a) { a.motores = false; }},
    {"motores_3_e_4_ignorados",
     {{"GENERAL ENG COMBUSTION:1", 0},
      {"GENERAL ENG COMBUSTION:2", 0},
      {"GENERAL ENG COMBUSTION:3", 1},
      {"GENERAL ENG COMBUSTION:4", 1}},
     [](Amostra& a) { a.motores = false; }},
    {"lat_quase_zero",
     {{"PLANE LATITUDE", 0.0000005}, {"PLANE LONGITUDE", 0.5}},
     [](Amostra& a) {
       // A position is dropped only when both coordinates are close to zero. Here the latitude is,
       // but a longitude of 0.5 keeps the reading valid.
       a.lat = 0.0000005;
       a.lon = 0.5;
     }},
    {"lon_quase_zero",
     {{"PLANE LATITUDE", -0.5}, {"PLANE LONGITUDE", 0.0000005}},
     [](Amostra& a) {
       // The mirror of the row above, so neither coordinate alone can discard a reading.
       a.lat = -0.5;
       a.lon = 0.0000005;
     }},
    {"lat_no_limite",
     {{"PLANE LATITUDE", 0.000001}, {"PLANE LONGITUDE", 0}},
     [](Amostra& a) {
       // The limit itself counts as a real position: 0.000001 is accepted although the longitude
       // is 0, whereas 0.0000005 with -0.0000009 gives no sample in the incomplete table.
       a.lat = 0.000001;
       a.lon = 0;
     }},
    {"sem_nenhum_nao_essencial",
     {{"BRAKE PARKING POSITION", std::nullopt},
      {"LIGHT LANDING", std::nullopt},
      {"FUEL TOTAL QUANTITY WEIGHT", std::nullopt},
      {"PLANE TOUCHDOWN NORMAL VELOCITY", std::nullopt},
      {"IS SLEW ACTIVE", std::nullopt},
      {"SIMULATION RATE", std::nullopt},
      {"GENERAL ENG COMBUSTION:1", std::nullopt},
      {"GENERAL ENG COMBUSTION:2", std::nullopt},
      {"PUSHBACK STATE", std::nullopt}},
     [](Amostra& a) {
       // The defaults when every variable a sample can do without is missing: flags off, rate 1,
       // and fuel and touchdown empty. The sample itself must still come out.
       a.freio_estac = false;
       a.luz_pouso = false;
       a.combustivel_kg = std::nullopt;
       a.toque_fpm = std::nullopt;
       a.slew = false;
       a.taxa_sim = 1;
       a.motores = false;
       a.pushback = false;
     }},
};

// GoogleTest accepts only unique names of letters, digits and underscores, so nome in these rows
// must keep to that. The table has to be defined above this line, because globals in one source
// file are initialized in order.
INSTANTIATE_TEST_SUITE_P(Tabela, LeituraMSFS, ::testing::ValuesIn(CONVERSOES),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---- incomplete readings ----

struct CasoIncompleto {
  // An owning string, unlike in CasoConversao, because most of these names are built at run time
  // and a pointer to them would dangle.
  std::string nome;
  Mudancas mudancas;
};

void PrintTo(const CasoIncompleto& c, std::ostream* os) {
  *os << c.nome;
}

class LeituraIncompletaMSFS : public FonteMSFSTeste,
                              public ::testing::WithParamInterface<CasoIncompleto> {};

TEST_P(LeituraIncompletaMSFS, NaoDaAmostra) {
  aplicar(sim.valores, GetParam().mudancas);
  fonte.conectar();
  // Missing data is reported as nullopt and not as an exception, which is kept for a broken or
  // closed connection.
  EXPECT_EQ(fonte.ler(), std::nullopt);
  // An incomplete reading is no failure: the same connection reads again.
  sim.valores = VALORES_BASE;
  EXPECT_TRUE(fonte.ler().has_value());
  // Still one connection, so the second reading did not come from a silent reconnection.
  EXPECT_EQ(sim.conexoes.size(), 1u);
}

// Builds 12 cases: two positions near zero, one for each of the nine variables a sample cannot do
// without, and one with all nine missing. A variable that becomes essential in the source needs a
// row in essenciais.
std::vector<CasoIncompleto> incompletos() {
  std::vector<CasoIncompleto> r = {
      {"posicao_quase_zero", {{"PLANE LATITUDE", 0.0000005}, {"PLANE LONGITUDE", -0.0000009}}},
      {"posicao_zero", {{"PLANE LATITUDE", 0}, {"PLANE LONGITUDE", 0}}},
  };
  const std::vector<std::pair<std::string, std::string>> essenciais = {
      {"lat", "PLANE LATITUDE"},
      {"lon", "PLANE LONGITUDE"},
      {"alt", "PLANE ALTITUDE"},
      {"agl", "PLANE ALT ABOVE GROUND"},
      {"ias", "AIRSPEED INDICATED"},
      {"gs", "GROUND VELOCITY"},
      {"vs", "VERTICAL SPEED"},
      {"no_chao", "SIM ON GROUND"},
      {"proa", "PLANE HEADING DEGREES TRUE"},
  };
  // Filled in the same loop as the single cases, so the last case covers exactly the variables
  // listed above.
  Mudancas todos;
  for (const auto& [curto, variavel] : essenciais) {
    r.push_back({"sem_" + curto, {{variavel, std::nullopt}}});
    todos[variavel] = std::nullopt;
  }
  r.push_back({"sem_nenhum_essencial", todos});
  return r;
}

INSTANTIATE_TEST_SUITE_P(Tabela, LeituraIncompletaMSFS, ::testing::ValuesIn(incompletos()),
                         [](const auto& info) { return info.param.nome; });

// ---- connection ----

TEST_F(FonteMSFSTeste, RegistraOsDezoitoPedidosComNomeUnidadeEIdade) {
  // Order matters, because the requests are compared by index. Units matter as well, since the
  // conversions rely on them: fuel arrives in pounds and touchdown in feet per second.
  const std::vector<std::pair<std::string, std::string>> esperados = {
      {"PLANE LATITUDE", "Degrees"},
      {"PLANE LONGITUDE", "Degrees"},
      {"PLANE ALTITUDE", "Feet"},
      {"PLANE ALT ABOVE GROUND", "Feet"},
      {"AIRSPEED INDICATED", "Knots"},
      {"GROUND VELOCITY", "Knots"},
      {"PLANE HEADING DEGREES TRUE", "Degrees"},
      {"VERTICAL SPEED", "Feet per minute"},
      {"SIM ON GROUND", "Bool"},
      {"BRAKE PARKING POSITION", "Bool"},
      {"LIGHT LANDING", "Bool"},
      {"FUEL TOTAL QUANTITY WEIGHT", "Pounds"},
      {"PLANE TOUCHDOWN NORMAL VELOCITY", "Feet per second"},
      {"IS SLEW ACTIVE", "Bool"},
      {"SIMULATION RATE", "Number"},
      {"GENERAL ENG COMBUSTION:1", "Bool"},
      {"GENERAL ENG COMBUSTION:2", "Bool"},
      {"PUSHBACK STATE", "Enum"},
  };
  EXPECT_TRUE(sim.conexoes.empty()) << "nada se abre antes de conectar";
  fonte.conectar();
  ASSERT_EQ(sim.conexoes.size(), 1u);
  const auto& pedidos = sim.conexoes[0]->pedidos;
  // Fatal on a mismatch, because the loop below indexes pedidos up to the expected size.
  ASSERT_EQ(pedidos.size(), esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(esperados[i].first);
    EXPECT_EQ(pedidos[i].variavel, esperados[i].first);
    EXPECT_EQ(pedidos[i].unidade, esperados[i].second);
    EXPECT_EQ(pedidos[i].idade, 200ms);
  }
  EXPECT_EQ(fonte.nome_sim(), "MSFS");
}

TEST_F(FonteMSFSTeste, ReconectarFazNovaConexaoENovosPedidos) {
  const std::vector<std::pair<const char*, std::function<void(FonteMSFS&)>>> caminhos = {
      {"desconectar_e_conectar",
       [](FonteMSFS& f) {
         f.desconectar();
         f.conectar();
       }},
      {"conectar_de_novo", [](FonteMSFS& f) { f.conectar(); }},
  };
  for (const auto& [nome, reconectar] : caminhos) {
    SCOPED_TRACE(nome);
    // Each path gets its own simulator, so its connection count starts at zero. It is declared
    // before the source, which must be destroyed first.
    Simulador s;
    s.valores = VALORES_BASE;
    FonteMSFS f(s.fabrica());
    f.conectar();
    ASSERT_TRUE(f.ler().has_value());
    reconectar(f);
    ASSERT_EQ(s.conexoes.size(), 2u);
    EXPECT_EQ(s.conexoes[0]->fechamentos, 1) << "a conexão anterior não é reaproveitada";
    // The new connection must still be open: closing the old one may not touch it.
    EXPECT_EQ(s.conexoes[1]->fechamentos, 0);
    EXPECT_EQ(s.conexoes[1]->pedidos.size(), 18u);
    // The fake rejects ids of the first connection, so this reads the new requests.
    const auto a = f.ler();
    ASSERT_TRUE(a.has_value());
    comparar(*a, amostra_base());
  }
}

TEST_F(FonteMSFSTeste, SimuladorEncerradoFalhaAteReconectar) {
  fonte.conectar();
  ASSERT_TRUE(fonte.ler().has_value());
  // Changes the record shared with the live fake, so the source finds out at its next ler.
  sim.conexoes[0]->encerrado = true;
  // Repeated to show that the error lasts: a failed read must not reset the source or make it
  // reconnect by itself.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    esperar_fechado();
  }
  EXPECT_EQ(sim.conexoes[0]->fechamentos, 0) << "ler falha sem fechar; fechar é do worker";
  fonte.desconectar();
  EXPECT_EQ(sim.conexoes[0]->fechamentos, 1);
  // The new connection has its own record with encerrado false, so reading works again without
  // clearing the old one.
  fonte.conectar();
  const auto a = fonte.ler();
  ASSERT_TRUE(a.has_value());
  comparar(*a, amostra_base());
}

TEST_F(FonteMSFSTeste, LerSemConexaoFalha) {
  // The steps run in order on the same source, so the case that was not connected yet has to stay
  // first.
  const std::vector<std::pair<const char*, std::function<void()>>> antes = {
      {"nunca_conectada", [] {}},
      {"depois_de_desconectar",
       [this] {
         fonte.conectar();
         fonte.desconectar();
       }},
      {"depois_de_conectar_falhar",
       [this] {
         sim.ao_abrir = []() -> std::unique_ptr<SimConnect> { throw ErroFonte("sem simulador"); };
         EXPECT_THROW(fonte.conectar(), ErroFonte);
         // Removes the hook, so the failure checked next comes from the source having no
         // connection and not from another failed opening.
         sim.ao_abrir = nullptr;
       }},
  };
  for (const auto& [nome, preparar] : antes) {
    SCOPED_TRACE(nome);
    preparar();
    esperar_fechado();
  }
}

TEST_F(FonteMSFSTeste, ErroAoLerEhFalhaDeLerSemMudarAFonte) {
  // A read error on a variable the sample can do without is still an error: only a missing value
  // falls back to a default, a throwing read does not.
  const std::vector<std::pair<const char*, std::function<void()>>> erros = {
      {"valor_essencial", [this] { sim.erro_ao_ler = "PLANE LATITUDE"; }},
      {"valor_nao_essencial", [this] { sim.erro_ao_ler = "PUSHBACK STATE"; }},
      {"indicador_de_encerramento", [this] { sim.erro_no_encerrado = true; }},
  };
  fonte.conectar();
  for (const auto& [nome, provocar] : erros) {
    SCOPED_TRACE(nome);
    provocar();
    try {
      fonte.ler();
      ADD_FAILURE() << "ler deveria falhar";
    } catch (const ErroFonte& e) {
      // The original text has to survive inside the ErroFonte, since the fake throws a plain
      // runtime_error.
      EXPECT_NE(std::string(e.what()).find("pipe quebrado"), std::string::npos) << e.what();
    }
    // With both errors cleared the same connection must read again, which shows the failed ler
    // left the source connected.
    sim.erro_ao_ler.clear();
    sim.erro_no_encerrado = false;
    EXPECT_TRUE(fonte.ler().has_value());
  }
  EXPECT_EQ(sim.conexoes.size(), 1u);
  EXPECT_EQ(sim.conexoes[0]->fechamentos, 0);
}

TEST_F(FonteMSFSTeste, DesconectarIgnoraErrosDoFechamento) {
  const std::vector<std::pair<const char*, std::function<void()>>> erros = {
      {"runtime_error", [] { throw std::runtime_error("pipe quebrado"); }},
      {"ErroFonte", [] { throw ErroFonte("erro ao fechar o SimConnect."); }},
      {"nao_padrao", [] { throw 42; }},
  };
  // The operand of noexcept is not evaluated, so nothing is disconnected here. Since the function
  // is noexcept, an exception leaving it would end the program, and the thrown int below is caught
  // only by a handler that does not depend on std::exception.
  static_assert(noexcept(fonte.desconectar()));
  for (const auto& [nome, lancar] : erros) {
    SCOPED_TRACE(nome);
    // Drops the throwing hook of the previous round, so that connecting runs without it.
    sim.ao_fechar = nullptr;
    fonte.conectar();
    // Safe to keep across the disconnection: the record is owned by sim.conexoes too, and later
    // growth of that vector moves only the pointers.
    auto& conexao = *sim.conexoes.back();
    sim.ao_fechar = lancar;
    fonte.desconectar();
    EXPECT_EQ(conexao.fechamentos, 1);
    // Even when the close throws, the source must have let go of the connection.
    esperar_fechado();
    fonte.desconectar();
    EXPECT_EQ(conexao.fechamentos, 1) << "uma conexão fecha uma vez só";
  }
  sim.ao_fechar = nullptr;
  fonte.conectar();
  EXPECT_TRUE(fonte.ler().has_value());
}

TEST(FonteMSFSConectar, FalhaFechaAsConexoesENaoFicaConectada) {
  struct Caso {
    const char* nome;
    std::function<void(Simulador&)> provocar;
    // Looked for inside the message, so the source may add text around the cause.
    const char* mensagem;    // part of the message expected
    bool abre_conexao_nova;  // the failure comes after the opening
  };
  const std::vector<Caso> casos = {
      {"dll_ausente",
       [](Simulador& s) {
         s.ao_abrir = []() -> std::unique_ptr<SimConnect> {
           throw ErroFonte("SimConnect.dll não encontrado — o MSFS está instalado?");
         };
       },
       "SimConnect.dll não encontrado — o MSFS está instalado?", false},
      {"erro_nao_ErroFonte",
       [](Simulador& s) {
         s.ao_abrir = []() -> std::unique_ptr<SimConnect> { throw std::runtime_error("sem pipe"); };
       },
       "sem pipe", false},
      {"fabrica_sem_conexao",
       [](Simulador& s) { s.ao_abrir = []() -> std::unique_ptr<SimConnect> { return nullptr; }; },
       "SimConnect", false},
      {"pedido_recusado", [](Simulador& s) { s.erro_ao_pedir = "LIGHT LANDING"; },
       "variável recusada", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Simulador s;
    s.valores = VALORES_BASE;
    FonteMSFS f(s.fabrica());
    // A working connection comes first, so that the failing call has an earlier one to close.
    f.conectar();
    c.provocar(s);
    try {
      f.conectar();
      ADD_FAILURE() << "conectar deveria falhar";
    } catch (const ErroFonte& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.conexoes[0]->fechamentos, 1) << "a conexão anterior é fechada";
    // The hooks in the first three cases fail without adding a record, so only the refused
    // variable leaves a second connection.
    ASSERT_EQ(s.conexoes.size(), c.abre_conexao_nova ? 2u : 1u);
    if (c.abre_conexao_nova) {
      // LIGHT LANDING is the eleventh variable in registration order, so ten requests were already
      // accepted when the source gave up.
      EXPECT_EQ(s.conexoes[1]->fechamentos, 1) << "a conexão pela metade é fechada";
    }
    try {
      f.ler();
      ADD_FAILURE() << "ler deveria falhar";
    } catch (const ErroFonte& e) {
      EXPECT_STREQ(e.what(), "SimConnect fechado");
    }
  }
}

// The inner block destroys the source before the check. The fixture's own source is not connected
// in this test, so the single record belongs to f.
TEST_F(FonteMSFSTeste, DestruirFechaAConexao) {
  {
    FonteMSFS f(sim.fabrica());
    f.conectar();
  }
  ASSERT_EQ(sim.conexoes.size(), 1u);
  EXPECT_EQ(sim.conexoes[0]->fechamentos, 1);
}

// The process list as a test sets it.
class ProcessosFalsos final : public darevuze::fontes::Processos {
 public:
  std::vector<darevuze::fontes::ProcessoSim> sims;
  // Whether this program runs elevated; nullopt when that cannot be told.
  std::optional<bool> eu;
  std::vector<darevuze::fontes::ProcessoSim> simuladores() override { return sims; }
  std::optional<bool> eu_elevado() override { return eu; }
};

// The administrator answer needs both facts known: at least one simulator elevated and this
// program not. With an empty list the simulator is not running, and an unknown or equal elevation
// gives outro. In the last row one process of two is elevated, and that is enough.
TEST(SimuladorNaoVisto, ElevacaoComparadaComADoPrograma) {
  using darevuze::fontes::SemSimulador;
  struct Caso {
    const char* nome;
    std::vector<darevuze::fontes::ProcessoSim> sims;
    std::optional<bool> eu;
    SemSimulador esperado;
  };
  const std::vector<Caso> casos = {
      {"nenhum simulador", {}, false, SemSimulador::nao_roda},
      {"2020 como administrador",
       {{"FlightSimulator.exe", true}},
       false,
       SemSimulador::administrador},
      {"2024 como administrador",
       {{"FlightSimulator2024.exe", true}},
       false,
       SemSimulador::administrador},
      {"os dois como administrador", {{"FlightSimulator.exe", true}}, true, SemSimulador::outro},
      {"os dois comuns", {{"FlightSimulator.exe", false}}, false, SemSimulador::outro},
      {"elevação do simulador desconhecida",
       {{"FlightSimulator.exe", std::nullopt}},
       false,
       SemSimulador::outro},
      {"a do programa desconhecida",
       {{"FlightSimulator.exe", true}},
       std::nullopt,
       SemSimulador::outro},
      {"um de dois elevado",
       {{"FlightSimulator.exe", false}, {"FlightSimulator2024.exe", true}},
       false,
       SemSimulador::administrador},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ProcessosFalsos p;
    p.sims = c.sims;
    p.eu = c.eu;
    EXPECT_EQ(darevuze::fontes::por_que_sem_simulador(p), c.esperado);
  }
}

// The whole file name must match, ignoring case: a missing extension or one extra letter before it
// is refused.
TEST(SimuladorNaoVisto, NomesDosExecutaveisSemCaixa) {
  using darevuze::fontes::executavel_do_simulador;
  EXPECT_TRUE(executavel_do_simulador("FlightSimulator.exe"));
  EXPECT_TRUE(executavel_do_simulador("flightsimulator2024.EXE"));
  EXPECT_FALSE(executavel_do_simulador("FlightSimulator"));
  EXPECT_FALSE(executavel_do_simulador("FlightSimulatorX.exe"));
  EXPECT_FALSE(executavel_do_simulador("darevuze.exe"));
}

// A refused connection is explained only when the processes say so; a missing
// library keeps its own message.
TEST(SimuladorNaoVisto, ConectarDizQueOSimuladorEstaComoAdministrador) {
  using darevuze::fontes::ErroInstalacao;
  struct Caso {
    const char* nome;
    bool elevado;
    bool instalacao;  // the library itself is missing
    bool diz_administrador;
  };
  const std::vector<Caso> casos = {
      {"simulador elevado", true, false, true},
      {"simulador comum", false, false, false},
      {"sem o SimConnect.dll", true, true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto p = std::make_shared<ProcessosFalsos>();
    p->sims = {{"FlightSimulator2024.exe", c.elevado}};
    // The program itself is not elevated, so c.elevado alone decides whether the two differ.
    p->eu = false;
    const bool inst = c.instalacao;
    FonteMSFS f(
        [inst]() -> std::unique_ptr<SimConnect> {
          // The factory throws a different type for a missing library, and that type is what keeps
          // its message from being replaced, even in the row where the simulator is elevated.
          if (inst) throw ErroInstalacao("SimConnect.dll não encontrado na pasta do programa.");
          throw ErroFonte("MSFS não encontrado — o simulador está aberto?");
        },
        p);
    try {
      f.conectar();
      ADD_FAILURE() << "conectar deveria falhar";
    } catch (const ErroInstalacao& e) {
      EXPECT_TRUE(c.diz_administrador || c.instalacao) << e.what();
      if (c.diz_administrador)
        EXPECT_STREQ(e.what(), darevuze::fontes::SIM_ADMINISTRADOR);
      else
        EXPECT_NE(std::string(e.what()).find("SimConnect.dll"), std::string::npos) << e.what();
    } catch (const ErroFonte& e) {
      EXPECT_FALSE(c.diz_administrador || c.instalacao) << e.what();
      EXPECT_NE(std::string(e.what()).find("MSFS não encontrado"), std::string::npos) << e.what();
    }
  }
}

TEST(FonteMSFSPadrao, ConectarFalhaForaDoWindows) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the result depends on SimConnect.dll beside the program; "
                  "tests/windows covers both cases";
#else
  // Built without a factory, so this goes through the source's own way of opening a connection.
  FonteMSFS fonte;
  try {
    fonte.conectar();
    ADD_FAILURE() << "conectar deveria falhar";
  } catch (const ErroFonte& e) {
    EXPECT_STREQ(e.what(), "SimConnect não disponível neste sistema (o MSFS só roda no Windows).");
  }
  // The failed connection leaves nothing to read from, so ler fails as well.
  EXPECT_THROW(fonte.ler(), ErroFonte);
#endif
}

}  // namespace
