// Real TLS handshakes against servers with certificates made in the test.

#include <gtest/gtest.h>

#include "tests/comum/casos_tls.h"
#include "tests/comum/servidor_tls.h"

namespace darevuze::site {
namespace {

// Runs each shared TLS case against the test servers, passing the CA certificate and a callback
// that returns the authorizations recorded since that case began.
TEST(Tls, CertificadosDoServidor) {
  const auto certs = darevuze::teste::certificados_teste();
  const darevuze::teste::ServidoresTls srv(certs);
  const std::string ca = certs.ca.pem();
  for (const auto& c : darevuze::teste::casos_tls()) {
    SCOPED_TRACE(c.nome);
    // Cases may share a server, so this count marks where the entries of this case start.
    const std::size_t antes = srv.autorizacoes(c.servidor).size();
    darevuze::teste::conferir_tls(c, srv.url(c.servidor), ca, [&] {
      auto a = srv.autorizacoes(c.servidor);
      return std::vector<std::string>(a.begin() + static_cast<std::ptrdiff_t>(antes), a.end());
    });
  }
}

}  // namespace
}  // namespace darevuze::site
