// The TLS table under wine, against Schannel and the system's own chain and
// name check, with the servers on the Linux side (tls_wine.sh starts them and
// names their folder in DAREVUZE_TLS_PASTA).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "tests/comum/casos_tls.h"

namespace darevuze::site {
namespace {

std::filesystem::path pasta() {
  const char* p = std::getenv("DAREVUZE_TLS_PASTA");
  return p ? std::filesystem::path(p) : std::filesystem::path();
}

// The Authorization headers `servidor` has logged.
std::vector<std::string> autorizacoes(const std::string& servidor) {
  std::vector<std::string> r;
  std::ifstream f(pasta() / "pedidos.txt");
  std::string linha;
  while (std::getline(f, linha)) {
    const auto tab = linha.find('\t');
    if (tab != std::string::npos && linha.substr(0, tab) == servidor)
      r.push_back(linha.substr(tab + 1));
  }
  return r;
}

TEST(TlsWindows, CertificadosDoServidor) {
  ASSERT_FALSE(pasta().empty()) << "run through tls_wine.sh: DAREVUZE_TLS_PASTA is not set";
  std::ifstream f(pasta() / "tls.json");
  ASSERT_TRUE(f) << "no tls.json in " << pasta().string();
  const Json info = Json::parse(f);
  const std::string ca = info.at("ca").get<std::string>();
  for (const auto& c : darevuze::teste::casos_tls()) {
    SCOPED_TRACE(c.nome);
    const std::string url =
        "https://localhost:" + std::to_string(info.at("portas").at(c.servidor).get<int>());
    const std::size_t antes = autorizacoes(c.servidor).size();
    darevuze::teste::conferir_tls(c, url, ca, [&] {
      auto a = autorizacoes(c.servidor);
      return std::vector<std::string>(a.begin() + static_cast<std::ptrdiff_t>(antes), a.end());
    });
  }
}

}  // namespace
}  // namespace darevuze::site
