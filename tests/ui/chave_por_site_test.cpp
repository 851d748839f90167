// The stored key goes only to the site it was issued for, and never over plain
// http to another machine: two loopback sites log every request they get.

#include "apoio.h"
#include "site/arquivo_chave.h"
#include "tests/comum/servidor_sem_tls.h"
#include "ui/dialogo_config.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

const std::string SEM_TLS =
    "O endereço do site começa com http:// e não é deste computador: sem criptografia, a chave "
    "iria aberta pela rede, e o Darevuze não o usa. Corrija o endereço em Configurações avançadas "
    "(https://).";
const std::string OUTRO_SITE = "O endereço do site mudou: entre com seu código e senha nesse site.";

class ChavePorSite : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    for (SiteFalso* s : {&site, &outro}) {
      s->rota("GET /api/acars/eu", perfil());
      s->rota("GET /api/aeroportos", Json::array());
    }
  }
  // The requests a site received after its first `desde`.
  static std::vector<Pedido> depois(const SiteFalso& s, std::size_t desde) {
    const auto p = s.pedidos();
    return {p.begin() + static_cast<std::ptrdiff_t>(std::min(desde, p.size())), p.end()};
  }
  QString mensagem() { return app->tela_login()->linha_mensagem()->text(); }

  SiteFalso outro;
};

TEST_F(ChavePorSite, SalvarOutroEnderecoSoLevaAChaveDigitada) {
  struct Caso {
    const char* nome;
    // typed in the address field, from the two sites' addresses
    std::function<std::string(const std::string& site, const std::string& outro)> url;
    const char* chave;  // typed in the key field; nullptr leaves the stored one shown
    Json extra;         // more of config.json
    bool chave_fica;    // the stored key is kept (and the old site reconnected)
  };
  const std::vector<Caso> casos = {
      {"outro site sem chave digitada", [](auto&, auto& o) { return o; }, nullptr, {}, false},
      {"outro site com o campo apagado", [](auto&, auto& o) { return o; }, "", {}, false},
      {"outro site com a chave de sempre",
       [](auto&, auto& o) { return o; },
       "chave-boa",
       {},
       false},
      {"outro site com chave digitada",
       [](auto&, auto& o) { return o; },
       "chave-do-outro",
       {},
       false},
      {"outro site, chave dada pelo site do config",
       [](auto&, auto& o) { return o; },
       nullptr,
       {{"chave_site", "URL"}},
       false},
      {"mesmo site, outro caminho", [](auto& s, auto&) { return s + "/v2/"; }, nullptr, {}, true},
      {"mesmo site em maiusculas",
       [](auto& s, auto&) { return "HTTP" + s.substr(4); },
       nullptr,
       {},
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Json cfg = {{"url", site.url()}, {"chave", "chave-boa"}};
    for (auto& [k, v] : c.extra.items()) cfg[k] = v == "URL" ? Json(site.url()) : v;
    gravar_cfg(cfg);
    abrir();
    ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
    const std::size_t antes = site.pedidos().size();
    const std::size_t antes_outro = outro.pedidos().size();

    app->configuracoes();
    auto* d = app->dialogo_config();
    ASSERT_NE(d, nullptr);
    const std::string url = c.url(site.url(), outro.url());
    d->campo_url()->setText(QString::fromStdString(url));
    if (c.chave) d->campo_chave()->setText(c.chave);
    QTest::mouseClick(d->bt_salvar(), Qt::LeftButton);
    ESPERAR_QUE(app->dialogo_config() == nullptr, 3000);
    esperar_bomba(3);
    esperar_tarefas();

    const bool digitada = c.chave && std::string(c.chave) == "chave-do-outro";
    EXPECT_EQ(app->sessao().cfg_texto("url"), url);
    EXPECT_EQ(ler_arquivo_cfg()["url"], url);
    const auto no_outro = [&] { return depois(outro, antes_outro); };
    for (const auto& p : no_outro())
      EXPECT_NE(p.autorizacao, "Bearer chave-boa") << "the old key reached the other site";
    if (digitada) {
      ESPERAR_QUE(!no_outro().empty(), 3000);
      EXPECT_EQ(no_outro().front().autorizacao, "Bearer chave-do-outro");
      EXPECT_EQ(app->sessao().cfg_texto("chave_site"), url);
      EXPECT_EQ(ler_arquivo_cfg()["chave_site"], url);
      EXPECT_EQ(app->tela(), "principal");
    } else if (c.chave_fica) {
      EXPECT_TRUE(no_outro().empty());
      EXPECT_EQ(app->sessao().cfg_texto("chave"), "chave-boa");
      ESPERAR_QUE(site.pedidos().size() > antes, 3000);
      EXPECT_EQ(site.pedidos().back().autorizacao, "Bearer chave-boa");
      EXPECT_EQ(app->tela(), "principal");
    } else {
      EXPECT_TRUE(no_outro().empty());
      EXPECT_EQ(site.pedidos().size(), antes) << "nothing more to the old site either";
      EXPECT_FALSE(app->sessao().tem_chave());
      EXPECT_FALSE(app->sessao().site());
      EXPECT_FALSE(app->sessao().perfil());
      EXPECT_FALSE(ler_arquivo_cfg().contains("chave_site"));
      ESPERAR_QUE(!loja->entrada, 3000);
      EXPECT_EQ(app->tela(), "login");
      EXPECT_EQ(mensagem().toStdString(), OUTRO_SITE);
    }
    app.reset();
  }
}

// Signed in on one site, the key belongs to it: a config.json whose address was
// changed by hand afterwards gets no call with it.
TEST_F(ChavePorSite, ChaveDeOutroSiteNoConfigNaoEUsada) {
  site.rota("POST /api/acars-entrar", Json{{"chave", "chave-nova"}});
  gravar_cfg({{"url", site.url()}});
  abrir();
  app->tela_login()->campo_login()->setText("ZIV001");
  app->tela_login()->campo_senha()->setText("segredo");
  QTest::mouseClick(app->tela_login()->bt_entrar(), Qt::LeftButton);
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  EXPECT_EQ(ler_arquivo_cfg()["chave_site"], site.url());

  Json cfg = ler_arquivo_cfg();
  cfg["url"] = outro.url();
  app.reset();
  std::ofstream(pasta_cfg() / "config.json") << cfg.dump(1);
  abrir();
  // The key comes from the credential store, and its connect 300 ms later.
  ESPERAR_QUE(app->sessao().tem_chave(), 5000);
  ESPERAR_QUE(app->tela() == "login" && !mensagem().startsWith("Na primeira"), 5000);
  esperar_tarefas();
  EXPECT_TRUE(outro.pedidos().empty());
  EXPECT_EQ(mensagem().toStdString(), OUTRO_SITE);
}

// Forms of this machine's address that are not written as 127.0.0.1: the
// fake site listens there, so any call would reach it.
std::vector<std::string> disfarces(const SiteFalso& s) {
  const std::string porta = s.url().substr(s.url().rfind(':') + 1);
  return {"http://127.1:" + porta, "http://0x7f000001:" + porta, "http://2130706433:" + porta};
}

TEST_F(ChavePorSite, ConfiguracoesRecusamHttpDeOutroComputador) {
  App& a = conectado(perfil());
  const std::size_t antes = site.pedidos().size();
  for (const auto& url : disfarces(site)) {
    SCOPED_TRACE(url);
    dialogos->caixas.clear();
    a.configuracoes();
    auto* d = a.dialogo_config();
    ASSERT_NE(d, nullptr);
    d->campo_url()->setText(QString::fromStdString(url));
    d->campo_chave()->setText("outra-chave");
    QTest::mouseClick(d->bt_salvar(), Qt::LeftButton);
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
    EXPECT_EQ(dialogos->caixas[0].texto,
              "O endereço não foi salvo: http:// não tem criptografia, e a chave iria aberta pela "
              "rede; use https://. Só este computador (127.0.0.1, ::1 ou localhost) pode usar "
              "http://.");
    EXPECT_EQ(a.dialogo_config(), d) << "the dialog stays open to mend the address";
    EXPECT_EQ(a.sessao().cfg_texto("url"), site.url());
    EXPECT_EQ(ler_arquivo_cfg()["url"], site.url());
    EXPECT_EQ(a.sessao().cfg_texto("chave"), "chave-boa");
    d->close();
    ESPERAR_QUE(a.dialogo_config() == nullptr, 3000);
  }
  esperar_tarefas();
  EXPECT_EQ(site.pedidos().size(), antes);
}

// Read from config.json at start: no call, and the login screen says why; the
// sign-in from there goes nowhere either.
TEST_F(ChavePorSite, HttpDeOutroComputadorNoConfigNaoEChamado) {
  for (const auto& url : disfarces(site)) {
    SCOPED_TRACE(url);
    gravar_cfg({{"url", url}, {"chave", "chave-boa"}});
    abrir();
    // The connect 300 ms after the start finds the address refused.
    ESPERAR_QUE(app->tela() == "login", 5000);
    esperar_tarefas();
    EXPECT_EQ(mensagem().toStdString(), SEM_TLS);
    EXPECT_EQ(cor_de(app->tela_login()->linha_mensagem()), VERMELHO);
    EXPECT_TRUE(app->sessao().tem_chave()) << "kept for the address to be mended";

    app->tela_login()->campo_login()->setText("ZIV001");
    app->tela_login()->campo_senha()->setText("segredo");
    QTest::mouseClick(app->tela_login()->bt_entrar(), Qt::LeftButton);
    ESPERAR_QUE(app->tela_login()->bt_entrar()->habilitado(), 5000);
    EXPECT_EQ(mensagem().toStdString(),
              "Sem conexão com o site (http:// não tem criptografia, e a chave iria aberta pela "
              "rede; use https://)");
    app.reset();
  }
  EXPECT_TRUE(site.pedidos().empty());
}

// A handshake that fails (here a server that speaks no TLS): the error box
// says why, and the top bar stops saying it is connecting.
TEST_F(Janela, FalhaDeTlsNaoFicaEmConectando) {
  const darevuze::teste::ServidorSemTls sem_tls;
  gravar_cfg({{"url", sem_tls.url_https()}, {"chave", "k"}});
  abrir();
  EXPECT_EQ(app->rotulo_piloto()->text(), "Conectando…");
  ESPERAR_IGUAL(dialogos->caixas.size(), std::size_t{1}, 5000);
  EXPECT_EQ(
      dialogos->caixas[0].texto.rfind("Sem conexão com o site (a conexão segura (HTTPS) falhou", 0),
      0u)
      << dialogos->caixas[0].texto;
  ESPERAR_IGUAL(app->rotulo_piloto()->text(), QString("Sem conexão com o site"), 3000);
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_TRUE(app->sessao().tem_chave());
}

}  // namespace
}  // namespace darevuze::ui::teste
