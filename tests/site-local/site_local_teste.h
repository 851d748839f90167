#pragma once

// The local site running in process on a free port, over a fresh database in a
// private temporary folder, at a virtual time chosen by the test.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/relogio.h"
#include "site/mensagens.h"
#include "site/site.h"
#include "tests/comum/pasta_temporaria.h"
#include "tools/site-local/cripto.h"
#include "tools/site-local/servidor_local.h"

namespace darevuze::site_local::teste {

// 2025-03-07 15:00:00 UTC: noon in Brasília, a Friday.
inline constexpr double MEIO_DIA_BRASILIA = 1741359600.0;
// A low PBKDF2 count keeps the fixtures quick; the stored count is per pilot.
inline constexpr int ITERACOES_TESTE = 1000;

inline const std::string PILOTO_NOVO = "ZIV050";
inline const std::string SENHA_NOVO = "senha-do-teste-50";

using darevuze::teste::PastaTemporaria;

class SiteLocalTeste : public ::testing::Test {
 protected:
  void SetUp() override { subir(); }
  void TearDown() override {
    if (servidor) servidor->parar();
  }

  // (Re)starts the server over the same database file.
  void subir() {
    if (servidor) servidor->parar();
    servidor.reset();
    OpcoesServidor o;
    o.banco = pasta.caminho() / "site.db";
    o.relogio = &relogio;
    o.iteracoes_senha = ITERACOES_TESTE;
    o.log = &log;
    servidor = std::make_unique<ServidorLocal>(o);
    for (const auto& [codigo, senha] : servidor->companhia().senhas_novas())
      if (codigo == "ZIV001")
        senha_ziv001 = senha;
      else if (codigo == "ZIV002")
        senha_ziv002 = senha;
    servidor->companhia().definir_piloto(PILOTO_NOVO, SENHA_NOVO);
    servidor->iniciar(0);
  }

  std::string url() const { return servidor->url(); }
  site::Site sem_chave() const { return site::Site(url()); }
  site::Site como(const std::string& login, const std::string& senha) const {
    return site::Site(url(), site::entrar(sem_chave(), login, senha));
  }
  site::Site ziv001() const { return como("ZIV001", senha_ziv001); }
  site::Site ziv002() const { return como("ZIV002", senha_ziv002); }
  site::Site novo() const { return como(PILOTO_NOVO, SENHA_NOVO); }

  // Raw HTTP, for requests the site client never sends.
  httplib::Result cru(const std::string& metodo, const std::string& caminho,
                      const std::string& corpo = "", const std::string& chave = "") const {
    httplib::Client c("127.0.0.1", servidor->porta());
    httplib::Headers h;
    if (!chave.empty()) h.emplace("Authorization", "Bearer " + chave);
    if (metodo == "GET") return c.Get(caminho, h);
    if (metodo == "DELETE") return c.Delete(caminho, h);
    return c.Post(caminho, h, corpo, "application/json");
  }

  PastaTemporaria pasta;
  RelogioVirtual relogio{MEIO_DIA_BRASILIA};
  std::ostringstream log;
  std::unique_ptr<ServidorLocal> servidor;
  std::string senha_ziv001, senha_ziv002;
};

// Runs f and returns the site error it raised; fails the test when none.
template <class F>
site::ErroSite erro_de(F&& f) {
  try {
    f();
  } catch (const site::ErroSite& e) {
    return e;
  }
  ADD_FAILURE() << "esperava um erro do site";
  return site::ErroSite("nenhum erro");
}

}  // namespace darevuze::site_local::teste
