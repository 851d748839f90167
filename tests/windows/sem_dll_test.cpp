// A program whose folder holds no SimConnect.dll, while the current folder
// holds a decoy of that name: the source fails to connect as an installation
// fault, says where it looked, and never loads the decoy. The flight worker
// tells the window every attempt and finds a DLL put in place later.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

std::string falta_em(const fs::path& programa) {
  return "SimConnect.dll não encontrado na pasta do programa (" + utf8(programa) +
         ") — reinstale o Darevuze.";
}

TEST(SimConnectSemDll, DizOndeProcurouENaoCarregaAIsca) {
  const fs::path programa = darevuze::teste::pasta_do_programa();
  const fs::path isca = programa.parent_path() / L"isca";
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
