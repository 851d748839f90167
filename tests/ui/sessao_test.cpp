// The session without a window: each change announces itself with its own
// signal, in the order the pages and the shell rely on (the pages redraw before
// the shell asks about a saved flight), and a sign-out changes no page.

#include "ui/sessao.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "apoio.h"
#include "base/falha_disco.h"
#include "site/config.h"
#include "tests/comum/disco_falho.h"

namespace darevuze::ui::teste {
namespace {

class SessaoSozinha : public Janela {
 protected:
  // A session over `cfg`, its signals written down by name from now on.
  Sessao& criar(const Json& cfg) {
    gravar_cfg(cfg);
    sessao = std::make_unique<Sessao>(tarefas, loja);
    sinais.clear();
    Sessao* s = sessao.get();
    auto anotar = [this](const char* nome) { return [this, nome] { sinais.emplace_back(nome); }; };
    QObject::connect(s, &Sessao::entrou, s, anotar("entrou"));
    QObject::connect(s, &Sessao::conectado, s, anotar("conectado"));
    QObject::connect(s, &Sessao::perfil_mudou, s, anotar("perfil"));
    QObject::connect(s, &Sessao::reservas_mudaram, s, anotar("reservas"));
    QObject::connect(s, &Sessao::voos_dia_mudaram, s, anotar("voos_dia"));
    QObject::connect(s, &Sessao::aeroportos_mudaram, s, anotar("aeroportos"));
    QObject::connect(s, &Sessao::briefing_mudou, s, anotar("briefing"));
    QObject::connect(s, &Sessao::carregando_perfil, s,
                     [this](bool sim) { sinais.push_back(sim ? "carregando" : "carregado"); });
    QObject::connect(s, &Sessao::saiu, s, [this](Sessao::Saida m) {
      sinais.push_back(m == Sessao::Saida::pedida           ? "saiu: pedida"
                       : m == Sessao::Saida::chave_recusada ? "saiu: recusada"
                                                            : "saiu: sem chave");
    });
    QObject::connect(s, &Sessao::erro, s, anotar("erro"));
    return *s;
  }
  // Runs the handlers of the finished site calls, as the window's pump does.
  void bombear() {
    tarefas.bombear([](ResultadoTarefa& r) { r.ok      ? r.sucesso()
                                             : r.falha ? r.falha()
                                                       : void(); },
                    [] { return std::shared_ptr<voo::FilaMensagens>(); },
                    [](const voo::Mensagem&) {}, [](const std::string&) {});
  }
  void TearDown() override {
    sessao.reset();
    Janela::TearDown();
  }

  voo::Tarefas tarefas;
  std::unique_ptr<Sessao> sessao;
  std::vector<std::string> sinais;
};

TEST_F(SessaoSozinha, CadaMudancaAnunciaOSeuSinal) {
  const site::Perfil p = site::ler_perfil(
      perfil(Json::array({reserva(101, "ZAV1204")}), {{"simbrief_usuario", "anad"}}));
  struct Caso {
    const char* nome;
    bool com_perfil;  // a connect's profile kept before the action
    std::function<void(Sessao&)> acao;
    std::vector<std::string> sinais;
  };
  const std::vector<Caso> casos = {
      {"perfil de uma conexão",
       false,
       [&](Sessao& s) { s._conectado(p); },
       {"perfil", "reservas", "conectado"}},
      {"usuário do SimBrief", true, [](Sessao& s) { s.definir_simbrief("novo"); }, {"perfil"}},
      {"usuário do SimBrief sem perfil", false, [](Sessao& s) { s.definir_simbrief("novo"); }, {}},
      {"horário do dia", false, [](Sessao& s) { s.definir_voos_dia({}); }, {"voos_dia"}},
      {"briefing", false, [](Sessao& s) { s.definir_briefing({}); }, {"briefing"}},
      {"aeroportos", false, [](Sessao& s) { s.acrescentar_aeroportos({}); }, {"aeroportos"}},
      {"saída pedida", true, [](Sessao& s) { s.sair(); }, {"saiu: pedida"}},
      {"chave recusada", true, [](Sessao& s) { s.recusar_chave(); }, {"saiu: recusada"}},
      {"conectar com a chave", true, [](Sessao& s) { s.conectar(); }, {"entrou", "carregando"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Sessao& s = criar({{"url", site.url()}, {"chave", "k"}});
    if (c.com_perfil) s._conectado(p);
    sinais.clear();
    c.acao(s);
    EXPECT_EQ(sinais, c.sinais);
  }

  // Without a key a connect only says so.
  Sessao& s = criar({{"url", site.url()}});
  s.conectar();
  EXPECT_EQ(sinais, std::vector<std::string>{"saiu: sem chave"});
  EXPECT_FALSE(s.site());
}

// Leaving keeps the pages' contents (no redraw signal); a sign-out empties the
// profile, a refused key keeps it; both drop the client and the key.
TEST_F(SessaoSozinha, SairERecusarAChave) {
  const site::Perfil p = site::ler_perfil(perfil(Json::array({reserva(101, "ZAV1204")})));
  for (const bool pedida : {true, false}) {
    SCOPED_TRACE(pedida ? "pedida" : "recusada");
    Sessao& s = criar({{"url", site.url()}, {"chave", "k"}});
    s._abrir_conexao();
    s._conectado(p);
    ASSERT_TRUE(s.site());
    if (pedida)
      s.sair();
    else
      s.recusar_chave();
    EXPECT_FALSE(s.site());
    EXPECT_FALSE(s.tem_chave());
    EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
    EXPECT_EQ(s.perfil().has_value(), !pedida);
    EXPECT_EQ(s.reservas().size(), pedida ? 0u : 1u);
  }
}

// "Atualizar" follows the profile calls under way: two connects in a row make
// one start, and the end comes once both failed.
TEST_F(SessaoSozinha, CarregandoPerfilContaAsChamadas) {
  site.rota("GET /api/acars/eu", Resposta{500, "{}"});
  site.rota("GET /api/aeroportos", Json::array());
  Sessao& s = criar({{"url", site.url()}, {"chave", "k"}});
  s.conectar();
  s.conectar();
  EXPECT_EQ(sinais, (std::vector<std::string>{"entrou", "carregando", "entrou"}));
  ESPERAR_QUE((bombear(), site.contar("GET", "/api/acars/eu") == 2 &&
                              std::count(sinais.begin(), sinais.end(), "carregado") == 1),
              5000);
  QTest::qWait(200);
  bombear();
  EXPECT_EQ(std::count(sinais.begin(), sinais.end(), "carregado"), 1);
}

// A configuration save on a disk that does not answer: the window waits only
// its bound, says the disk is slow, and the latest configuration is what lands
// once the disk answers; a failure that comes late is said too.
TEST_F(SessaoSozinha, GravarConfiguracaoNumDiscoLentoNaoPrendeAJanela) {
  Sessao& s = criar(Json{{"url", "http://127.0.0.1:9"}, {"login", "ZIV001"}});
  s.espera_cfg_ms = 50;
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  darevuze::teste::DiscoFalho disco("config.json");
  disco.antes([&](OperacaoDisco op, const std::filesystem::path&) {
    if (op != OperacaoDisco::descarregar) return;
    std::unique_lock lk(m);
    // Held until the test lets go (a guard, not a timing: 30 s if it never does).
    cv.wait_for(lk, std::chrono::seconds(30), [&] { return soltar; });
  });
  s.definir_cfg("login", "ZIV002");
  s.salvar_cfg();
  s.definir_cfg("login", "ZIV003");
  s.salvar_cfg();
  EXPECT_EQ(std::count(sinais.begin(), sinais.end(), "erro"), 2) << "the slow disk is said";
  EXPECT_EQ(s.cfg()["login"], "ZIV003") << "the configuration in memory goes on";
  // The last write fails when the disk answers: said through the event loop.
  disco.falhar(OperacaoDisco::renomear, EIO, 1, true);
  {
    std::lock_guard lk(m);
    soltar = true;
  }
  cv.notify_all();
  ESPERAR_QUE(std::count(sinais.begin(), sinais.end(), "erro") >= 3, 10000);
  disco.recuperar();
  // A healthy disk: the save is done before salvar_cfg returns, with no word.
  s.espera_cfg_ms = 10000;
  const auto erros = std::count(sinais.begin(), sinais.end(), "erro");
  s.salvar_cfg();
  EXPECT_EQ(std::count(sinais.begin(), sinais.end(), "erro"), erros);
  EXPECT_EQ(site::ler_cfg()["login"], "ZIV003");
}

}  // namespace
}  // namespace darevuze::ui::teste
