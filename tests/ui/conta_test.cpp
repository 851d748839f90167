/*
 * Drives the window against a fake site on this machine and checks what signing in, saving the
 * settings and signing out leave behind. A test writes config.json and the site's routes, opens
 * the window, and then acts through its widgets or straight on the window and session. The outcome
 * is compared in several places that must agree: the screen, the session in memory, the file on
 * disk, the credential store and the requests the site logged. Replies arrive later, so expected
 * changes are waited for, and pending tasks are run out before checking that something did not
 * happen. Routes have to stand before the window opens, because a stored key makes it connect by
 * itself.
 */
#include <QLabel>

#include "apoio.h"
#include "flight/voo.h"
#include "site/arquivo_chave.h"
#include "site/config.h"
#include "sources/fontes.h"
#include "ui/dialogo_config.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/visual.h"
#include "ui/pagina_historico.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

// The helpers go through app on every call, so they work only after abrir(), and they follow the
// new window if a test opens another.
class Login : public Janela {
 protected:
  TelaLogin& tela() { return *app->tela_login(); }
  QString mensagem() { return tela().linha_mensagem()->text(); }
  // Waits for the sign-in's reply to be handled.
  void esperar_entrada() { ESPERAR_QUE(tela().bt_entrar()->habilitado(), 5000); }
};

TEST_F(Login, CamposVaziosNaoChamamOSite) {
  gravar_cfg({{"url", site.url()}});
  abrir();
  struct Caso {
    QString login, senha;
  };
  // The login "   " with a password counts as empty, so the login is trimmed before the check. The
  // message must appear at once, without a wait, because no call is involved.
  for (const auto& c :
       std::vector<Caso>{{"", ""}, {"ZIV001", ""}, {"   ", "segredo"}, {"", "segredo"}}) {
    SCOPED_TRACE((c.login + "|" + c.senha).toStdString());
    tela().campo_login()->setText(c.login);
    tela().campo_senha()->setText(c.senha);
    QTest::mouseClick(tela().bt_entrar(), Qt::LeftButton);
    EXPECT_EQ(mensagem(), "Informe o código (ou e-mail) e a senha.");
    EXPECT_EQ(cor_de(tela().linha_mensagem()), VERMELHO);
    EXPECT_TRUE(tela().bt_entrar()->habilitado());
  }
  // A request sent by mistake would reach the site a moment later; counting before the tasks are
  // done could miss it.
  esperar_tarefas();
  EXPECT_TRUE(site.pedidos().empty());
}

TEST_F(Login, SenhaErradaMostraOErroDoSite) {
  // The text in "erro" is what the pilot must see, word for word, in the message line and in the
  // log.
  site.rota("POST /api/acars-entrar", Resposta{401, R"({"erro":"Código ou senha incorretos."})"});
  gravar_cfg({{"url", site.url()}, {"login", "ZIV001"}});
  abrir();
  tela().campo_senha()->setText("errada");
  QTest::keyClick(tela().campo_senha(), Qt::Key_Return);
  EXPECT_FALSE(tela().bt_entrar()->habilitado()) << "disabled while the call runs";
  EXPECT_EQ(mensagem(), "Entrando…");
  esperar_entrada();
  EXPECT_EQ(mensagem(), "Código ou senha incorretos.");
  EXPECT_EQ(cor_de(tela().linha_mensagem()), VERMELHO);
  EXPECT_TRUE(no_log("Erro: Código ou senha incorretos."));
  EXPECT_EQ(app->tela(), "login");
  EXPECT_FALSE(app->sessao().tem_chave());
  EXPECT_TRUE(dialogos->caixas.empty());
  // A refused password stays in the field to be corrected: "errada" has six letters, so six
  // bullets are shown while text() still gives the word itself.
  EXPECT_EQ(tela().campo_senha()->displayText(), QString(6, QChar(0x2022)));
  EXPECT_EQ(tela().campo_senha()->text(), "errada");
  // The sign-in is the whole traffic: with no key handed out, no profile may be asked for.
  EXPECT_EQ(site.pedidos().size(), 1u);
}

// Enter in the password field stands for the button: a second press while the
// sign-in runs starts nothing.
TEST_F(Login, EnterDuranteAEntradaNaoEntraDeNovo) {
  // The reply has to be slow enough for all the presses below to land while the first call is
  // still running.
  site.rota("POST /api/acars-entrar",
            Resposta{401, R"({"erro":"Código ou senha incorretos."})", 400});
  gravar_cfg({{"url", site.url()}, {"login", "ZIV001"}});
  abrir();
  tela().campo_senha()->setText("errada");
  QTest::keyClick(tela().campo_senha(), Qt::Key_Return);
  ASSERT_FALSE(tela().bt_entrar()->habilitado());
  QTest::keyClick(tela().campo_senha(), Qt::Key_Return);
  // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter), so both
  // are tried.
  QTest::keyClick(tela().campo_senha(), Qt::Key_Enter);
  QTest::mouseClick(tela().bt_entrar(), Qt::LeftButton);
  // Called directly, past the disabled button: the guard against a second sign-in has to hold in
  // entrar() itself.
  tela().entrar();
  esperar_entrada();
  esperar_tarefas();
  EXPECT_EQ(site.contar("POST", "/api/acars-entrar"), 1);
  EXPECT_EQ(mensagem(), "Código ou senha incorretos.");

  // Once the reply is in, Enter signs in again.
  QTest::keyClick(tela().campo_senha(), Qt::Key_Return);
  ESPERAR_IGUAL(site.contar("POST", "/api/acars-entrar"), 2, 3000);
}

TEST_F(Login, SiteForaDoArMostraOMotivo) {
  // The test counts on nothing listening on port 1, so the connection fails without the fake site
  // taking part.
  gravar_cfg({{"url", "http://127.0.0.1:1"}});
  abrir();
  tela().campo_login()->setText("ZIV001");
  tela().campo_senha()->setText("x");
  QTest::mouseClick(tela().bt_entrar(), Qt::LeftButton);
  esperar_entrada();
  EXPECT_TRUE(mensagem().startsWith("Sem conexão com o site (")) << mensagem().toStdString();
  EXPECT_EQ(app->tela(), "login");
}

TEST_F(Login, SenhaCertaGuardaAChaveEConecta) {
  site.rota("POST /api/acars-entrar", Json{{"chave", "chave-nova"}});
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  // mini_xy has nothing to do with the account; it is there to show that saving the login rewrites
  // the file without losing other settings.
  gravar_cfg({{"url", site.url()}, {"mini_xy", {10, 20}}});
  abrir();
  QTest::keyClicks(tela().campo_login(), "  ZIV001 ");
  QTest::keyClick(tela().campo_login(), Qt::Key_Return);
  EXPECT_EQ(app->focusWidget(), tela().campo_senha()) << "Enter in the login moves to the password";
  tela().campo_senha()->setText(" s3nha com espaço ");
  QTest::keyClick(tela().campo_senha(), Qt::Key_Return);
  esperar_entrada();

  ASSERT_GE(site.pedidos().size(), 1u);
  // The two fields are treated differently: "  ZIV001 " is sent as "ZIV001", but the spaces around
  // the password may be part of it and go out untouched.
  EXPECT_EQ(Json::parse(site.pedidos()[0].corpo),
            (Json{{"login", "ZIV001"}, {"senha", " s3nha com espaço "}}));
  // Success empties the password field, while the login field keeps what was typed, spaces
  // included; only the sent and stored values are trimmed.
  EXPECT_EQ(tela().campo_senha()->text(), "");
  EXPECT_EQ(tela().campo_login()->text(), "  ZIV001 ");
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_EQ(app->sessao().cfg().at("chave"), "chave-nova");
  EXPECT_EQ(app->sessao().cfg().at("login"), "ZIV001");
  const Json arquivo = ler_arquivo_cfg();
  EXPECT_EQ(arquivo["login"], "ZIV001");
  EXPECT_EQ(arquivo["mini_xy"], Json::array({10, 20})) << "other keys are kept";
  EXPECT_FALSE(arquivo.contains("chave")) << "the key never goes into config.json";
  // The session has the key before the store does, so this is waited for. The entry is tested
  // first because reading the record needs one.
  ESPERAR_QUE(loja->entrada && site::ler_registro(*loja->entrada)->chave == "chave-nova", 3000);
  // With a store that accepts the key, the fallback file must not hold a second copy.
  EXPECT_FALSE(std::filesystem::exists(pasta_cfg() / "chave.dat"));

  ESPERAR_IGUAL(app->rotulo_piloto()->text(), QString("Ana Duarte  ·  ZIV001  ·  Primeira Oficial"),
                5000);
  // Request 0 was the sign-in, so request 1 is the first one made with the new key. The label
  // above needs a profile, so that request has been logged by now.
  EXPECT_EQ(site.pedidos()[1].autorizacao, "Bearer chave-nova");
}

class Configuracoes : public Janela {
 protected:
  // Returns the open dialog, which belongs to the window: once it closes, dialogo_config() turns
  // null and the reference must not be used, so each opening needs a new call. The check is an
  // EXPECT because googletest's ASSERT macros only work in functions returning void.
  DialogoConfig& abrir_dialogo() {
    app->configuracoes();
    EXPECT_NE(app->dialogo_config(), nullptr);
    return *app->dialogo_config();
  }
};

TEST_F(Configuracoes, CamposEBotaoDeSair) {
  gravar_cfg({{"url", site.url()}, {"chave", "minha-chave"}});
  site.rota("GET /api/acars/eu", perfil(Json::array(), {{"simbrief_usuario", "anad"}}));
  site.rota("GET /api/aeroportos", Json::array());
  abrir();
  // The SimBrief name shown in the dialog comes from the profile, so the dialog is opened only
  // once that has arrived.
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  auto& d = abrir_dialogo();
  EXPECT_EQ(d.windowTitle(), "Configurações");
  EXPECT_FALSE(d.isModal());
  EXPECT_EQ(d.campo_url()->text().toStdString(), site.url());
  EXPECT_EQ(d.campo_simbrief()->text(), "anad");
  EXPECT_EQ(d.campo_chave()->text(), "minha-chave");
  EXPECT_EQ(d.campo_chave()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.campo_chave()->displayText(), QString(11, QChar(0x2022)));
  ASSERT_NE(d.bt_sair(), nullptr);

  QTest::mouseClick(d.bt_sair(), Qt::LeftButton);
  ESPERAR_QUE(app->dialogo_config() == nullptr, 3000);
  EXPECT_EQ(app->tela(), "login");
  EXPECT_FALSE(app->sessao().site());
  EXPECT_FALSE(app->sessao().perfil());
  EXPECT_TRUE(app->sessao().reservas().empty());
  EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
  // A sign-out is first recorded in chave.dat and the store is cleared afterwards, so the file can
  // be expected gone only after this wait.
  ESPERAR_QUE(!loja->entrada, 3000);
  EXPECT_FALSE(std::filesystem::exists(pasta_cfg() / "chave.dat"));
  EXPECT_EQ(app->tela_login()->linha_mensagem()->text(), "Você saiu. Entre de novo quando quiser.");
  // The soft colour marks a notice; red is kept for errors on this line.
  EXPECT_EQ(cor_de(app->tela_login()->linha_mensagem()), SUAVE);

  // Opened again from the login screen: no connection, so no sign-out button.
  auto& d2 = abrir_dialogo();
  EXPECT_EQ(d2.bt_sair(), nullptr);
  EXPECT_EQ(d2.campo_chave()->text(), "");
}

// By keyboard: the first field has the focus, Enter in a field saves, Esc closes.
TEST_F(Configuracoes, EnterSalvaEEscFecha) {
  gravar_cfg({{"url", site.url()}, {"chave", "minha-chave"}});
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  abrir();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  auto& d = abrir_dialogo();
  // A widget gets keyboard focus only in the active window, so the dialog must be active before
  // the focus is checked or keys are sent.
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  EXPECT_EQ(QApplication::focusWidget(), d.campo_url());
  QTest::keyClick(d.campo_url(), Qt::Key_Escape);
  ESPERAR_QUE(app->dialogo_config() == nullptr || !app->dialogo_config()->isVisible(), 3000);
  EXPECT_EQ(ler_arquivo_cfg()["url"], site.url()) << "Esc saves nothing";

  auto& d2 = abrir_dialogo();
  QApplication::setActiveWindow(&d2);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d2));
  // The added slash makes the address differ from the stored one, so the file shows whether Enter
  // really saved.
  d2.campo_url()->setText(QString::fromStdString(site.url()) + "/");
  QTest::keyClick(d2.campo_url(), Qt::Key_Return);
  ESPERAR_QUE(app->dialogo_config() == nullptr || !app->dialogo_config()->isVisible(), 3000);
  EXPECT_EQ(ler_arquivo_cfg()["url"], site.url() + "/") << "Enter saved";
}

TEST_F(Configuracoes, SairDuranteUmVooERecusado) {
  App& a = conectado(perfil());
  voo_parado(a);
  a.sair_conta();
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "info");
  EXPECT_EQ(dialogos->caixas[0].texto,
            "Há um voo em andamento. Encerre ou cancele o voo antes de sair.");
  EXPECT_TRUE(a.sessao().tem_chave());
  EXPECT_TRUE(a.sessao().site());
  EXPECT_EQ(a.tela(), "principal");
  // Ends the flight so that none is still running when the fixture takes the window down.
  a.controle()._fim_voo();
}

// One row of the save rules: the starting state, what is typed, then what must be stored and which
// calls must follow. In url, "" means the fake site's address is typed, while " " is a field left
// blank.
struct CasoSalvar {
  const char* nome;
  bool conectado;
  QString url, simbrief;     // typed in the dialog ("" keeps the fake site's address)
  const char* chave;         // typed in the key field; nullptr leaves it as shown
  std::string url_guardada;  // "" means the fake site's address
  std::string chave_guardada;
  bool reconecta;
  bool posta_simbrief;
};

TEST_F(Configuracoes, RegrasDoSalvar) {
  const std::vector<CasoSalvar> casos = {
      {"nada mudou", true, "", "anad", nullptr, "", "chave-boa", false, false},
      {"endereco vazio vira o padrao", false, " ", "", nullptr, "http://127.0.0.1:9", "", false,
       false},
      {"chave apagada mantem a chave e reconecta", true, "", "anad", " ", "", "chave-boa", true,
       false},
      {"chave nova", true, "", "anad", " outra ", "", "outra", true, false},
      {"simbrief sem conexao nao chama", false, "", "novo", nullptr, "", "", false, false},
      {"simbrief com conexao", true, "", " novo ", nullptr, "", "chave-boa", false, true},
      {"endereco novo sem chave nao conecta", false, "https://exemplo.invalid", "", nullptr,
       "https://exemplo.invalid", "", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    site.rota("GET /api/acars/eu", perfil(Json::array(), {{"simbrief_usuario", "anad"}}));
    site.rota("GET /api/aeroportos", Json::array());
    site.rota("POST /api/acars/simbrief", Json::object());
    if (c.conectado) {
      conectado(perfil(Json::array(), {{"simbrief_usuario", "anad"}}));
    } else {
      gravar_cfg({{"url", site.url()}});
      abrir();
    }
    // The fake site lives through all the rows and its counts keep growing, so each row compares
    // against the counts taken just before its own save.
    const int perfis = site.contar("GET", "/api/acars/eu");
    const int simbrief = site.contar("POST", "/api/acars/simbrief");
    auto& d = abrir_dialogo();
    d.campo_url()->setText(c.url.isEmpty() ? QString::fromStdString(site.url()) : c.url);
    d.campo_simbrief()->setText(c.simbrief);
    if (c.chave) d.campo_chave()->setText(c.chave);
    QTest::mouseClick(d.bt_salvar(), Qt::LeftButton);
    ESPERAR_QUE(app->dialogo_config() == nullptr, 3000);

    const std::string url = c.url_guardada.empty() ? site.url() : c.url_guardada;
    EXPECT_EQ(app->sessao().cfg().at("url"), url);
    EXPECT_EQ(ler_arquivo_cfg()["url"], url);
    EXPECT_EQ(app->sessao().cfg_texto("chave"), c.chave_guardada);
    if (c.posta_simbrief) {
      ESPERAR_QUE(no_log("Usuário do SimBrief salvo."), 3000);
      // The last request is the SimBrief one only because this row does not reconnect; a row that
      // did both would need another way to find it.
      EXPECT_EQ(Json::parse(site.pedidos().back().corpo), (Json{{"usuario", "novo"}}));
      // The name changes in the profile already in memory; the profile count further down shows
      // that it was not fetched again.
      EXPECT_EQ(app->sessao().perfil()->simbrief_usuario.value_or(""), "novo");
    }
    if (c.reconecta) {
      ESPERAR_IGUAL(site.contar("GET", "/api/acars/eu"), perfis + 1, 3000);
      EXPECT_EQ(app->tela(), "principal");
    }
    // The checks below include calls that must not happen, so anything still on its way has to
    // reach the site first.
    esperar_tarefas();
    EXPECT_EQ(site.contar("POST", "/api/acars/simbrief"), simbrief + (c.posta_simbrief ? 1 : 0));
    if (!c.reconecta) {
      EXPECT_EQ(site.contar("GET", "/api/acars/eu"), perfis);
    }
    app.reset();
  }
}

TEST_F(Configuracoes, SimbriefVazioApagaONomeDoPerfil) {
  App& a = conectado(perfil(Json::array(), {{"simbrief_usuario", "anad"}}));
  site.rota("POST /api/acars/simbrief", Json::object());
  auto& d = abrir_dialogo();
  d.campo_simbrief()->setText("  ");
  d.salvar();
  ESPERAR_QUE(no_log("Usuário do SimBrief salvo."), 3000);
  // Clearing the name is a change too: an empty string is posted, and the profile then has no name
  // at all instead of an empty one.
  EXPECT_EQ(Json::parse(site.pedidos().back().corpo), (Json{{"usuario", ""}}));
  EXPECT_FALSE(a.sessao().perfil()->simbrief_usuario.has_value());
}

// Neither a sign-out nor another address or key while a flight is starting: its
// calls would go out with another account's key.
TEST_F(Configuracoes, ContaPresaDuranteOInicio) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  // The slow reply keeps the flight in "iniciando" while both refusals are tested; the error in it
  // then brings the controller back to having no flight.
  site.rota("POST /api/acars/iniciar", Resposta{500, R"({"erro":"Indisponível agora."})", 1500});
  a.controle().iniciar();
  ASSERT_EQ(a.controle().estado(), voo::EstadoVoo::iniciando);
  // Drops boxes left by the start, so that 0 and 1 below are the sign-out's refusal and the
  // save's.
  dialogos->caixas.clear();

  a.sair_conta();
  auto& d = abrir_dialogo();
  d.campo_url()->setText("http://127.0.0.1:1/outro");
  d.salvar();
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[0].texto,
            "Há um voo em andamento. Encerre ou cancele o voo antes de sair.");
  EXPECT_EQ(dialogos->caixas[1].texto,
            "Há um voo em andamento. Encerre ou cancele o voo antes de mudar o endereço do site "
            "ou a chave.");
  EXPECT_EQ(a.sessao().cfg_texto("url"), site.url());
  EXPECT_EQ(ler_arquivo_cfg()["url"], site.url());
  EXPECT_EQ(a.sessao().cfg_texto("chave"), "chave-boa");
  // The live client is checked besides the settings: a refused change must not have rebuilt it
  // with the typed address.
  EXPECT_EQ(a.sessao().site()->url(), site.url());
  EXPECT_EQ(a.tela(), "principal");
  // The delayed failure is waited out here so that it does not arrive while the fixture is being
  // taken down.
  ESPERAR_QUE(a.controle().estado() == voo::EstadoVoo::sem_voo, 10000);
  esperar_tarefas();
}

// After a sign-out nothing of the pilot stays in the session, and a reply asked
// for by the account that left is dropped when it comes.
TEST_F(Configuracoes, OutroPilotoNaoHerdaNada) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  site::Briefing b;
  b.reserva = site::ler_reserva(reserva(101, "ZAV1204"));
  // Set by hand, so the sign-out has something to clear without going through the pages that would
  // load it.
  a.sessao().definir_briefing(b);
  a.sessao().definir_voos_dia({});
  site.rota("GET /api/acars/historico", Resposta{200, Json{{"voos", Json::array()}}.dump(), 800});
  a.ir("historico");
  // The site must have received the request before the sign-out; otherwise no reply of the first
  // account would be pending.
  ESPERAR_IGUAL(site.contar("GET", "/api/acars/historico"), 1, 5000);
  a.sair_conta();
  EXPECT_FALSE(a.sessao().briefing());
  EXPECT_FALSE(a.sessao().voos_dia());

  // Another pilot signs in before the first one's history comes back.
  site.rota("GET /api/acars/eu",
            perfil(Json::array(), {{"piloto", {{"nome", "Bia"}, {"codigo", "ZIV002"}}}}));
  // Signing in through the session skips the login screen, so the second account is in place while
  // the first one's reply is still held back.
  a.sessao().entrar("chave-da-bia", "ZIV002");
  esperar_tarefas();
  EXPECT_EQ(a.historico()->tabela()->linhas(), 0) << "the first pilot's history was shown";
}

}  // namespace
}  // namespace darevuze::ui::teste
