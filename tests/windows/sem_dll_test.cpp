// A program whose folder holds no SimConnect.dll, while the current folder
// holds a decoy of that name: the source fails to connect as an installation
// fault, says where it looked, and never loads the decoy. The flight worker
// tells the window every attempt and finds a DLL put in place later. A
// SimConnect.dll that is not a 64-bit DLL, or that needs a DLL Windows lacks,
// says so and what to do.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/caminho.h"
#include "base/relogio.h"
#include "flight/voo.h"
#include "sources/fonte_msfs.h"
#include "sources/fontes.h"
#include "tests/flight/apoio.h"
#include "tests/windows/apoio_windows.h"
#include "tests/windows/simulador_falso.h"

namespace {

namespace fs = std::filesystem;
using darevuze::utf8;
using darevuze::fontes::ErroFonte;
using darevuze::fontes::ErroInstalacao;
using darevuze::fontes::FonteMSFS;
namespace apoio = darevuze::voo::teste;
using namespace std::chrono_literals;

const std::string COPIE =
    "Copie para essa pasta o SimConnect.dll do SDK do simulador "
    "(SimConnect SDK\\lib\\SimConnect.dll).";

std::string falta_em(const fs::path& programa) {
  return "SimConnect.dll não encontrado na pasta do programa (" + utf8(programa) + "). " + COPIE;
}

// A SimConnect.dll whose load failed on a missing import stays in use under
// wine until its test's process ends, and cannot be removed before: each test
// takes away what an earlier one left in the program's folder.
void sem_sobra(const fs::path& programa) {
  std::error_code ec;
  fs::remove(programa / L"SimConnect.dll", ec);
}

// Puts a SimConnect.dll in the program's folder for the test's time.
struct DllNoPrograma {
  fs::path dll = darevuze::teste::pasta_do_programa() / L"SimConnect.dll";
  DllNoPrograma() { sem_sobra(dll.parent_path()); }
  ~DllNoPrograma() { sem_sobra(dll.parent_path()); }
};

struct CasoInutilizavel {
  const char* nome;
  // Writes the unusable library at `dll`.
  void (*por)(const fs::path& dll);
  const char* depois_da_pasta;  // the message after "O SimConnect.dll da pasta do programa (…)"
};

void PrintTo(const CasoInutilizavel& c, std::ostream* os) {
  *os << c.nome;
}

class SimConnectInutilizavel : public ::testing::TestWithParam<CasoInutilizavel> {};

TEST_P(SimConnectInutilizavel, DizPorQueEOQueFazer) {
  const CasoInutilizavel& c = GetParam();
  const fs::path programa = darevuze::teste::pasta_do_programa();
  DllNoPrograma aqui;
  ASSERT_FALSE(fs::exists(aqui.dll));
  c.por(aqui.dll);
  ASSERT_TRUE(fs::exists(aqui.dll));
  FonteMSFS fonte;
  try {
    fonte.conectar();
    ADD_FAILURE() << "conectar deveria falhar";
  } catch (const ErroInstalacao& e) {
    EXPECT_EQ(std::string(e.what()),
              "O SimConnect.dll da pasta do programa (" + utf8(programa) + ")" + c.depois_da_pasta);
    EXPECT_EQ(std::string(e.what()).find("reinstale"), std::string::npos);
  } catch (const ErroFonte& e) {
    ADD_FAILURE() << "not told apart from a closed simulator: " << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    SemDll, SimConnectInutilizavel,
    ::testing::Values(
        CasoInutilizavel{"lixo",
                         [](const fs::path& dll) {
                           std::ofstream(dll, std::ios::binary) << "isto não é uma DLL\x01\x02";
                         },
                         " não é a DLL de 64 bits do SDK do simulador (erro 193 do Windows). "
                         "Copie para essa pasta o SimConnect.dll do SDK do simulador "
                         "(SimConnect SDK\\lib\\SimConnect.dll)."},
        // Built beside a DLL of its own that stays behind, as one linked
        // against a Visual C++ runtime the machine lacks.
        CasoInutilizavel{"dependencia_ausente",
                         [](const fs::path& dll) {
                           fs::copy_file(darevuze::teste::pasta_do_programa().parent_path() /
                                             L"dependente" / L"SimConnect.dll",
                                         dll);
                         },
                         " precisa de uma DLL que falta neste Windows (erro 126 do Windows): "
                         "instale o Microsoft Visual C++ Redistributable para x64, do site da "
                         "Microsoft."}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(SimConnectSemDll, DizOndeProcurouENaoCarregaAIsca) {
  const fs::path programa = darevuze::teste::pasta_do_programa();
  const fs::path isca = programa.parent_path() / L"isca";
  sem_sobra(programa);
  ASSERT_FALSE(fs::exists(programa / L"SimConnect.dll"));
  ASSERT_TRUE(fs::exists(isca / L"SimConnect.dll"));
  const fs::path antes = fs::current_path();
  for (const fs::path& atual : {programa, isca}) {
    SCOPED_TRACE(utf8(atual));
    darevuze::teste::mudar_pasta_atual(atual);
    FonteMSFS fonte;
    try {
      fonte.conectar();
      ADD_FAILURE() << "conectar deveria falhar";
    } catch (const ErroInstalacao& e) {
      EXPECT_EQ(std::string(e.what()), falta_em(programa));
    } catch (const ErroFonte& e) {
      ADD_FAILURE() << "not told apart from a closed simulator: " << e.what();
    }
    EXPECT_THROW(fonte.ler(), ErroFonte);
  }
  darevuze::teste::mudar_pasta_atual(antes);
  EXPECT_EQ(darevuze_simulador_falso()->isca_carregada, 0);
}

TEST(SimConnectSemDll, TrabalhadorAvisaETentaAteADllAparecer) {
  const fs::path programa = darevuze::teste::pasta_do_programa();
  const fs::path dll = programa / L"SimConnect.dll";
  const fs::path falsa = programa.parent_path() / L"simconnect" / L"SimConnect.dll";
  ASSERT_TRUE(fs::exists(falsa));
  sem_sobra(programa);
  ASSERT_FALSE(fs::exists(dll));
  struct Apagar {
    fs::path p;
    ~Apagar() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } apagar{dll};
  auto* sim = darevuze_simulador_falso();
  sim->quadros_por_s = 100;
  sim->t_base = darevuze::teste::agora_s();
  for (const auto& [nome, valor] : std::vector<std::pair<const char*, double>>{
           {"PLANE LATITUDE", -23.4356}, {"PLANE LONGITUDE", -46.4731}, {"SIM ON GROUND", 1}})
    darevuze::teste::definir_variavel(*sim, nome, valor);

  darevuze::teste::PastaTemporaria pasta;
  const darevuze::RelogioAcelerado relogio{10};
  apoio::SiteLocal site{&relogio};
  auto fila = std::make_shared<darevuze::voo::FilaMensagens>();
  auto voo = std::make_shared<darevuze::voo::Voo>(site.cliente(), darevuze::Json{{"voo_id", 77}},
                                                  std::make_unique<FonteMSFS>(), fila, std::nullopt,
                                                  relogio, pasta.caminho() / "voo.json");
  std::thread fio([voo] { voo->run(); });
  std::vector<darevuze::voo::Mensagem> ms;
  auto esperar = [&](const char* o_que, auto condicao) {
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limite) {
      for (auto& m : apoio::drenar(*fila)) ms.push_back(std::move(m));
      if (condicao()) return true;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "esperando " << o_que;
    return false;
  };
  const darevuze::Json falta = {{"instalacao", falta_em(programa)}};
  bool ok = esperar("duas tentativas", [&] { return apoio::contar(ms, "sim", falta) >= 2; });
  EXPECT_EQ(apoio::contar(ms, "sim", false), 0) << "not \"waiting for MSFS\"";
  EXPECT_TRUE(apoio::logs(ms).empty()) << "connect failures stay out of the flight's log";

  if (ok) fs::copy_file(falsa, dll);
  ok = ok && esperar("a conexão", [&] {
         return apoio::contar(ms, "log", "Simulador conectado. Aguardando leituras estáveis…") ==
                    1 &&
                apoio::contar(ms, "sim", true) >= 1;
       });
  voo->parar.definir();
  fio.join();
  EXPECT_TRUE(ok);
}

}  // namespace
