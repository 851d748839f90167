// Guessed passwords: five failed sign-ins a minute for one login, or from one
// address, and then 429 with the site's text until the minute has passed.

#include "site_local_teste.h"
#include "tools/site-local/erro_pedido.h"

namespace darevuze::site_local::teste {
namespace {

const std::string ESPERE =
    "Muitas tentativas de entrada erradas. Espere um minuto e tente de novo.";

class LimiteEntrada : public SiteLocalTeste {
 protected:
  // The status of one sign-in (200 when it works).
  int entrar(const std::string& login, const std::string& senha, const std::string& endereco) {
    try {
      servidor->companhia().entrar(Json{{"login", login}, {"senha", senha}}, endereco);
      return 200;
    } catch (const ErroPedido& e) {
      if (e.status == 429) EXPECT_EQ(std::string(e.what()), ESPERE);
      return e.status;
    }
  }
};

TEST_F(LimiteEntrada, CincoErrosPorLoginOuPorEndereco) {
  struct Caso {
    const char* nome;
    // The five wrong tries: login and address of each.
    std::function<std::pair<std::string, std::string>(int)> erro;
    std::string login_bloqueado, endereco_bloqueado;  // then refused, even with the right password
    std::string login_livre, endereco_livre;          // still signs in
  };
  const std::vector<Caso> casos = {
      {"um login de vários endereços",
       [](int i) {
         return std::pair{PILOTO_NOVO, "10.0.0." + std::to_string(i)};
       },
       PILOTO_NOVO, "10.0.1.1", "ZIV002", "10.0.1.1"},
      {"um endereço com vários logins",
       [](int i) {
         return std::pair{"ZIV09" + std::to_string(i), std::string("10.0.2.1")};
       },
       PILOTO_NOVO, "10.0.2.1", PILOTO_NOVO, "10.0.2.2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (int i = 0; i < Companhia::TENTATIVAS_ENTRADA; ++i) {
      const auto [login, endereco] = c.erro(i);
      EXPECT_EQ(entrar(login, "errada", endereco), 401) << i;
    }
    const std::string senha_bloqueada =
        c.login_bloqueado == PILOTO_NOVO ? SENHA_NOVO : senha_ziv002;
    const std::string senha_livre = c.login_livre == PILOTO_NOVO ? SENHA_NOVO : senha_ziv002;
    EXPECT_EQ(entrar(c.login_bloqueado, senha_bloqueada, c.endereco_bloqueado), 429);
    EXPECT_EQ(entrar(c.login_livre, senha_livre, c.endereco_livre), 200);
    // A minute after the first failure the oldest one has left the window.
    relogio.avancar(Companhia::JANELA_ENTRADA_S);
    EXPECT_EQ(entrar(c.login_bloqueado, senha_bloqueada, c.endereco_bloqueado), 200);
  }
}

// Over HTTP the client's address counts, and the pilot reads the site's text.
TEST_F(LimiteEntrada, RespostaHttp429ComOTextoDoSite) {
  for (int i = 0; i < Companhia::TENTATIVAS_ENTRADA; ++i)
    EXPECT_EQ(erro_de([&] { site::entrar(sem_chave(), "ZIV09" + std::to_string(i), "x"); }).codigo,
              401);
  const auto e = erro_de([&] { site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO); });
  EXPECT_EQ(e.codigo, 429);
  EXPECT_EQ(std::string(e.what()), ESPERE);
}

}  // namespace
}  // namespace darevuze::site_local::teste
