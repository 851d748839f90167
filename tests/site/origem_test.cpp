// Where the key may go: which site an address names, http:// only to this
// machine as written, and redirects never followed with the key.

#include "site/origem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "servidor_teste.h"
#include "site/site.h"

namespace darevuze::site {
namespace {

TEST(Origem, LeEsquemaHostEPorta) {
  struct Caso {
    const char* url;
    std::optional<Origem> esperada;
  };
  const std::vector<Caso> casos = {
      {"https://www.exemplo.com.br", Origem{"https", "www.exemplo.com.br", 443}},
      {"HTTPS://WWW.Exemplo.com.br:8443/api?x=1", Origem{"https", "www.exemplo.com.br", 8443}},
      {"http://127.0.0.1:5000/", Origem{"http", "127.0.0.1", 5000}},
      {"http://[::1]:80", Origem{"http", "[::1]", 80}},
      {"http://localhost#x", Origem{"http", "localhost", 80}},
      // Not plain: read two ways by two parsers, so never taken as this machine.
      {"http://127.0.0.1@exemplo.com", std::nullopt},
      {"http://exemplo.com\\@127.0.0.1", std::nullopt},
      {"http://127.0.0.1 /", std::nullopt},
      {"http://127.0.0.1:/", std::nullopt},
      {"http://127.0.0.1:99999", std::nullopt},
      {"http://127.0.0.1:8a", std::nullopt},
      {"http://[::1", std::nullopt},
      {"http:///caminho", std::nullopt},
      {"ftp://exemplo.com", std::nullopt},
      {"exemplo.com", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    const auto o = origem(c.url);
    ASSERT_EQ(o.has_value(), c.esperada.has_value());
    if (o) {
      EXPECT_EQ(*o, *c.esperada);
    }
  }
}

TEST(Origem, MesmoSite) {
  struct Caso {
    const char *a, *b;
    bool mesmo;
  };
  const std::vector<Caso> casos = {
      {"https://site.com.br", "https://SITE.com.br/", true},
      {"https://site.com.br", "https://site.com.br:443/api", true},
      {"https://site.com.br/a", "https://site.com.br/b", true},
      {"https://site.com.br", "http://site.com.br", false},
      {"https://site.com.br", "https://site.com.br:8443", false},
      {"https://site.com.br", "https://outro.com.br", false},
      {"https://site.com.br", "https://site.com.br.outro.com", false},
      {"http://127.0.0.1:5000", "http://localhost:5000", false},
      {"x", "x", true},
      {"x", "https://x", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(mesmo_site(c.a, c.b), c.mesmo);
    EXPECT_EQ(mesmo_site(c.b, c.a), c.mesmo);
  }
}

TEST(Origem, HttpSoParaEsteComputador) {
  for (const char* ok : {"https://exemplo.com", "http://127.0.0.1:5000", "http://localhost",
                         "HTTP://LocalHost:8080/api", "http://[::1]:9", "127.0.0.1:5000"}) {
    SCOPED_TRACE(ok);
    EXPECT_FALSE(motivo_sem_tls(ok));
  }
  for (const char* nao :
       {"http://exemplo.com", "http://192.168.0.10:5000", "http://127.0.0.2", "http://127.1",
        "http://0x7f000001", "http://2130706433", "http://localhost.exemplo.com",
        "http://127.0.0.1.nip.io", "http://127.0.0.1@exemplo.com", "http:/exemplo.com",
        "http:exemplo.com", "Http://[::ffff:127.0.0.1]", "http://[::1", "exemplo.com:80"}) {
    SCOPED_TRACE(nao);
    const auto m = motivo_sem_tls(nao);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "http:// não tem criptografia, e a chave iria aberta pela rede; use https://");
  }
}

// Forms of 127.0.0.1 that the transport would reach, refused as written: the
// server listening there sees nothing, and the error has no status code.
TEST(Origem, SiteNaoChamaHttpDeOutroComputador) {
  teste::ServidorTeste srv;
  const std::string porta = std::to_string(srv.porta());
  for (const std::string& url : {"http://0x7f000001:" + porta, "http://2130706433:" + porta,
                                 "http://127.1:" + porta, "http:/127.0.0.2:" + porta}) {
    SCOPED_TRACE(url);
    try {
      Site(url, "chave-secreta", 5.0).chamar("GET", "/api/acars/eu");
      ADD_FAILURE() << "sem erro";
    } catch (const ErroSite& e) {
      EXPECT_EQ(std::string(e.what()),
                "Sem conexão com o site (http:// não tem criptografia, e a chave iria aberta pela "
                "rede; use https://)");
      EXPECT_FALSE(e.codigo);
    }
  }
  EXPECT_TRUE(srv.pedidos().empty());
  // This machine as written still works.
  Site(srv.url(), "k", 5.0).chamar("GET", "/x");
  EXPECT_EQ(srv.pedidos().size(), 1u);
}

// A redirect to another site (or from https to http) is not followed: the
// other site never sees the key, and the pilot reads that the site moved.
TEST(Origem, RedirecionamentoNaoESeguido) {
  teste::ServidorTeste outro;
  std::atomic<int> codigo{0};
  httplib::Server srv;
  srv.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(outro.url() + req.path, codigo);
  });
  darevuze::teste::ServidorLoopback rede(srv);
  for (int c : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(c);
    codigo = c;
    try {
      Site(rede.url(), "chave-secreta", 5.0).chamar("POST", "/api/acars/iniciar", Json::object());
      ADD_FAILURE() << "sem erro";
    } catch (const ErroSite& e) {
      EXPECT_EQ(std::string(e.what()), "O site mudou de endereço (resposta " + std::to_string(c) +
                                           "). Confira o endereço do site em Configurações.");
      EXPECT_EQ(e.codigo, c);
    }
  }
  EXPECT_TRUE(outro.pedidos().empty());
}

}  // namespace
}  // namespace darevuze::site
