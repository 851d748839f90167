#pragma once

// The table of server certificates that both the native and the Windows pass
// run against the site client: three refused before any request goes out, and
// the good one (from the test CA, trusted only through the client's test-only
// option) that works.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "site/site.h"

namespace darevuze::teste {

struct CasoTls {
  const char* nome;
  const char* servidor;  // which certificate the server shows
  bool com_ca;           // the client trusts the test CA
  bool aceito;
  // On Windows, the system's own check says why (whatever Schannel did).
  const char* motivo_windows;
};

inline const std::vector<CasoTls>& casos_tls() {
  static const std::vector<CasoTls> casos = {
      {"autoassinado", "autoassinado", true, false, "não vem de uma autoridade confiável"},
      {"outro host", "outro_host", true, false, "é de outro endereço"},
      {"vencido", "vencido", true, false, "venceu ou ainda não vale"},
      {"da CA de teste sem confiar nela", "bom", false, false,
       "não vem de uma autoridade confiável"},
      {"da CA de teste", "bom", true, true, nullptr},
  };
  return casos;
}

// One keyed call to `url`; `autorizacoes` gives the Authorization headers that
// server has received since the case began.
inline void conferir_tls(const CasoTls& c, const std::string& url, const std::string& ca_pem,
                         const std::function<std::vector<std::string>()>& autorizacoes) {
  site::OpcoesSite o;
  o.timeout_s = 20;
  if (c.com_ca) o.ca_teste_pem = ca_pem;
  const site::Site s(url, "chave-secreta", o);
  if (c.aceito) {
    EXPECT_EQ(s.chamar("GET", "/api/acars/eu"), (Json{{"ok", true}}));
    EXPECT_EQ(autorizacoes(), std::vector<std::string>{"Bearer chave-secreta"});
    return;
  }
  try {
    s.chamar("GET", "/api/acars/eu");
    ADD_FAILURE() << "a call went through";
  } catch (const site::ErroSite& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Sem conexão com o site (o certificado do servidor não foi aceito — ", 0), 0u)
        << m;
    EXPECT_EQ(m.back(), ')');
    EXPECT_FALSE(e.codigo);
#ifdef _WIN32
    EXPECT_NE(m.find(std::string("— o certificado ") + c.motivo_windows + ")"), std::string::npos)
        << m;
#endif
  }
  EXPECT_TRUE(autorizacoes().empty()) << "the server saw a request";
}

}  // namespace darevuze::teste
