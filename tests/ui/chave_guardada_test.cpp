// The window and its stored key: found at start (also late), forgotten at
// sign-out in one step whatever the credential store does, never brought back;
// a configuration that cannot be written; the default address from the
// environment in test mode only.

#include <QLabel>
#include <filesystem>

#include "apoio.h"
#include "site/arquivo_chave.h"
#include "site/cofre.h"
#include "site/enderecos.h"
#include "ui/dialogo_config.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_inicio.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

namespace fs = std::filesystem;
using Modo = darevuze::teste::ChaveiroFalso::Modo;

class ChaveGuardada : public Janela {
 protected:
  fs::path arquivo_chave() const { return pasta_cfg() / "chave.dat"; }
  void guardar_na_loja(const std::string& chave) {
    loja->entrada = site::texto_registro({chave, 1000});
  }
};

TEST_F(ChaveGuardada, ChaveDoCofreAbreAPrincipalEConecta) {
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}});
  guardar_na_loja("chave-boa");
  abrir();
  ESPERAR_IGUAL(app->tela(), QString("principal"), 3000);
  ESPERAR_IGUAL(app->rotulo_piloto()->text(), QString("Ana Duarte  ·  ZIV001  ·  Primeira Oficial"),
                5000);
  EXPECT_EQ(site.pedidos().front().autorizacao, "Bearer chave-boa");
  EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
}

// The store answers only after the window is up: the pilot is on the login
// screen meanwhile, and the key, when it comes, connects as at a start.
TEST_F(ChaveGuardada, CofreQueRespondeTardeConectaQuandoResponde) {
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}});
  guardar_na_loja("chave-boa");
  loja->modo = Modo::trava;
  abrir();
  // The lookup waits in the store; past the pump's first passes and the connect
  // delay nothing has moved.
  ESPERAR_IGUAL(loja->presos(), 1u, 5000);
  esperar_bomba(3);
  esperar_tarefas();
  EXPECT_EQ(app->tela(), "login");
  EXPECT_TRUE(site.pedidos().empty());
  EXPECT_TRUE(app->tela_login()->bt_entrar()->habilitado()) << "the pilot may sign in meanwhile";

  loja->soltar();
  EXPECT_EQ(app->tela(), "principal");
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
}

// A sign-out changes the window in one step, whatever the store does, and the
// key it still holds never comes back.
TEST_F(ChaveGuardada, SairComCofrePresoNaoTrazAChaveDeVolta) {
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}});
  guardar_na_loja("chave-boa");
  App& a = abrir();
  ESPERAR_QUE(a.sessao().perfil().has_value(), 5000);
  EXPECT_TRUE(a.sessao().cofre().em_dia());

  loja->modo = Modo::trava;
  a.configuracoes();
  QTest::mouseClick(a.dialogo_config()->bt_sair(), Qt::LeftButton);
  // Nothing ran in between: no event was handled during the sign-out.
  EXPECT_EQ(a.tela(), "login");
  EXPECT_FALSE(a.sessao().site());
  EXPECT_FALSE(a.sessao().tem_chave());
  EXPECT_FALSE(a.sessao().perfil());
  EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
  // The sign-out is written down before the store is asked, later than the key
  // the store still holds (stored at 1000), so that record wins.
  const auto saida = site::ler_arquivo_chave(arquivo_chave());
  ASSERT_TRUE(saida.has_value());
  EXPECT_EQ(saida->chave, std::nullopt);
  EXPECT_GT(saida->em, 1000);
  EXPECT_EQ(loja->presos(), 1u);
  app.reset();

  // Next start: the store answers again and still holds the key.
  loja->modo = Modo::responde;
  abrir();
  ESPERAR_QUE(!loja->entrada, 3000);
  // A key brought back would connect 300 ms after it was found.
  esperar_bomba(3);
  esperar_tarefas();
  EXPECT_EQ(app->tela(), "login");
  EXPECT_FALSE(app->sessao().tem_chave());
  EXPECT_FALSE(fs::exists(arquivo_chave()));
  EXPECT_EQ(site.contar("GET", "/api/acars/eu"), 1);
}

// A profile asked for before the sign-out arrives after it: it no longer
// belongs in the window.
TEST_F(ChaveGuardada, PerfilQueChegaDepoisDaSaidaNaoVoltaAJanela) {
  App& a = conectado(perfil());
  site.rota("GET /api/acars/eu",
            Resposta{200, perfil(Json::array({reserva(101, "ZAV1204")})).dump(), 400});
  QTest::mouseClick(a.inicio()->bt_atualizar(), Qt::LeftButton);
  a.sair_conta();
  ESPERAR_IGUAL(site.contar("GET", "/api/acars/eu"), 2, 3000);
  ESPERAR_QUE(a.inicio()->bt_atualizar()->habilitado(), 5000);
  EXPECT_FALSE(a.sessao().perfil());
  EXPECT_TRUE(a.sessao().reservas().empty());
  EXPECT_EQ(a.tela(), "login");
  EXPECT_EQ(a.inicio()->tabela()->linhas(), 0);
}

// The store refuses: the key lives in the user-only file, and the next start
// finds it there.
TEST_F(ChaveGuardada, SemCofreAChaveFicaNoArquivoDoUsuario) {
  site.rota("POST /api/acars-entrar", Json{{"chave", "chave-nova"}});
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}, {"login", "ZIV001"}});
  loja->modo = Modo::falha;
  abrir();
  app->tela_login()->campo_senha()->setText("s");
  app->tela_login()->entrar();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  ESPERAR_QUE(fs::exists(arquivo_chave()), 3000);
  EXPECT_EQ(site::ler_arquivo_chave(arquivo_chave())->chave, "chave-nova");
#ifndef _WIN32
  // Windows keeps no mode bits: there the profile folder's ACL makes it private.
  EXPECT_EQ(fs::status(arquivo_chave()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_TRUE(dialogos->caixas.empty());
  app.reset();

  abrir();
  ESPERAR_IGUAL(app->tela(), QString("principal"), 3000);
  EXPECT_EQ(app->sessao().cfg_texto("chave"), "chave-nova");
}

TEST_F(ChaveGuardada, ConfiguracaoQueNaoGravaELogadaMostradaEMantidaNaMemoria) {
  App& a = conectado(perfil());
  // A folder holding a file sits where the configuration goes: it cannot be replaced.
  fs::remove(pasta_cfg() / "config.json");
  fs::create_directories(pasta_cfg() / "config.json" / "x");
  a.configuracoes();
  // Another path of the same site: the key stays with it.
  const std::string outro = site.url() + "/outro";
  a.dialogo_config()->campo_url()->setText(QString::fromStdString(outro));
  a.dialogo_config()->salvar();

  EXPECT_EQ(a.sessao().cfg().at("url"), outro) << "the change stays in memory";
  EXPECT_TRUE(fs::is_directory(pasta_cfg() / "config.json" / "x"));
  ASSERT_FALSE(dialogos->caixas.empty());
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto.rfind(
                "Não foi possível salvar a configuração: não consegui substituir ", 0),
            0u)
      << dialogos->caixas[0].texto;
  EXPECT_TRUE(no_log("Erro: " + dialogos->caixas[0].texto));
  // And the window goes on with it: the reconnect uses the new address.
  ASSERT_TRUE(a.sessao().site());
  EXPECT_EQ(a.sessao().site()->url(), outro);
}

// The box that says the configuration could not be written comes after the
// sign-out is complete: while it is up the window holds no site client.
TEST_F(ChaveGuardada, SaidaComConfiguracaoQueNaoGravaJaSaiuQuandoAvisa) {
  App& a = conectado(perfil());
  fs::remove(pasta_cfg() / "config.json");
  fs::create_directories(pasta_cfg() / "config.json" / "x");
  std::vector<bool> com_site;
  dialogos->ao_erro = [&] { com_site.push_back(a.sessao().site() != nullptr); };
  a.sair_conta();
  ASSERT_FALSE(com_site.empty());
  EXPECT_FALSE(com_site[0]);
  EXPECT_EQ(a.tela(), "login");
  EXPECT_FALSE(a.sessao().tem_chave());
}

// DAREVUZE_SITE_PADRAO (set by the fixture) decides the default address in a
// test run only: in a normal run no variable can change where the key goes.
TEST_F(ChaveGuardada, EnderecoDoAmbienteSoNoModoTeste) {
  const std::string embutido = "https://www.razuradvirtual.com.br";
  // As a fresh process: this test program accepts the environment for every window.
  site::aceitar_enderecos_do_ambiente(false);
  for (const bool teste : {false, true}) {
    SCOPED_TRACE(teste ? "--teste" : "normal");
    gravar_cfg(Json::object());
    abrir(teste);
    EXPECT_EQ(app->sessao().cfg_texto("url"), teste ? "http://127.0.0.1:9" : embutido);
    app.reset();
  }
  site::aceitar_enderecos_do_ambiente(true);
}

// A key written into config.json (by hand, or by an old version) leaves the
// file as the program starts, not at some later change of the settings, and
// goes on working as the stored key.
TEST_F(ChaveGuardada, ChaveNoArquivoSaiDeleNaPartida) {
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}, {"chave", "chave-do-arquivo"}, {"login", "ZIV001"}});
  abrir();
  const Json arquivo = ler_arquivo_cfg();
  EXPECT_FALSE(arquivo.contains("chave")) << arquivo.dump();
  EXPECT_EQ(arquivo.value("url", ""), site.url());
  EXPECT_EQ(arquivo.value("login", ""), "ZIV001");
  ESPERAR_QUE(loja->entrada.has_value(), 3000);
  const auto guardada = site::ler_registro(*loja->entrada);
  ASSERT_TRUE(guardada.has_value());
  EXPECT_EQ(guardada->chave.value_or(""), "chave-do-arquivo");
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  EXPECT_EQ(site.pedidos().front().autorizacao, "Bearer chave-do-arquivo");
}

}  // namespace
}  // namespace darevuze::ui::teste
