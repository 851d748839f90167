/*
 * Runs the site message functions one at a time against a local HTTP server and compares the
 * method, target and body that arrive with the exact texts a case lists. A CasoPedido carries the
 * call as a lambda plus the reply to serve, which must satisfy the reader behind that call because
 * the test tolerates no exception. Two separate tests cover what the table does not: the stored
 * key staying out of a login, and a well-formed reply that lacks a needed field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reserva_teste.h"
#include "servidor_teste.h"
#include "site/mensagens.h"

namespace darevuze::site {
namespace {

using teste::reserva_base;
using teste::Resposta;
using teste::ServidorTeste;

// The rows are built by position, so a new field belongs at the end with a default, as resposta
// has; anywhere else it would shift the existing rows.
struct CasoPedido {
  const char* nome;
  // Takes the Site as an argument because the server's port is not known until the fixture exists.
  // Some lambdas also check the returned value themselves.
  std::function<void(const Site&)> chamar;
  std::string metodo;
  std::string alvo;
  std::string corpo;  // exact text sent
  // An empty object suits calls such as salvar_simbrief and cancelar_voo; aeroportos, by contrast,
  // is given a list and voos_dia an object with voos.
  std::string resposta = "{}";
};

// Failures name the case, not its bytes.
void PrintTo(const CasoPedido& c, std::ostream* os) {
  *os << c.nome;
}

class Pedidos : public ::testing::TestWithParam<CasoPedido> {
 protected:
  // GoogleTest builds a new fixture for each case, so the request log starts empty and a count of
  // 1 belongs to this call alone.
  ServidorTeste srv;
};

TEST_P(Pedidos, CaminhoECorpoExatos) {
  const CasoPedido& c = GetParam();
  srv.responder(Resposta{200, c.resposta});
  // The extra slash must not survive: the expected targets begin with a single one.
  const Site s(srv.url() + "/", "chave-do-piloto");
  ASSERT_NO_THROW(c.chamar(s));
  // Stops here if nothing arrived, because ultimo would then return an empty Pedido and the
  // comparisons below would mislead. A retry or a preliminary request fails too.
  ASSERT_EQ(srv.pedidos().size(), 1u);
  const auto p = srv.ultimo();
  EXPECT_EQ(p.metodo, c.metodo);
  EXPECT_EQ(p.alvo, c.alvo);
  EXPECT_EQ(p.corpo, c.corpo);
}

const Json RELATORIO = {{"hora_saida", "2025-03-01 13:00:00"},
                        {"hora_decolagem", nullptr},
                        {"minutos_voo", 61},
                        {"distancia_nm", 200.5},
                        {"comentario", "Ótimo"}};

// Identifiers must stay within one path segment: 57 and "57" give the same path, "../eu" becomes
// ..%2Feu and ".." becomes %2E%2E, as a bare .. would mean one level up. In a query an & inside a
// value becomes %26, so it cannot start another parameter. The login row shows that the login and
// the returned key are trimmed but the password is not: " s3nhá " keeps both blanks.
INSTANTIATE_TEST_SUITE_P(
    Site, Pedidos,
    ::testing::Values(
        CasoPedido{"entrar",
                   [](const Site& s) { EXPECT_EQ(entrar(s, "  ZIV001 ", " s3nhá "), "abc"); },
                   "POST", "/api/acars-entrar", R"({"login":"ZIV001","senha":" s3nh\u00e1 "})",
                   R"({"chave":" abc "})"},
        CasoPedido{"perfil", [](const Site& s) { perfil(s); }, "GET", "/api/acars/eu", "",
                   Json{{"piloto", {{"nome", "Ana"}, {"codigo", "ZIV001"}}},
                        {"patente", "Comandante"},
                        {"reservas", Json::array()}}
                       .dump()},
        CasoPedido{"aeroportos", [](const Site& s) { aeroportos(s); }, "GET", "/api/aeroportos", "",
                   "[]"},
        CasoPedido{"simbrief", [](const Site& s) { salvar_simbrief(s, " joao.p "); }, "POST",
                   "/api/acars/simbrief", R"({"usuario":"joao.p"})"},
        CasoPedido{"simbrief_vazio", [](const Site& s) { salvar_simbrief(s, "  "); }, "POST",
                   "/api/acars/simbrief", R"({"usuario":""})"},
        CasoPedido{"voos", [](const Site& s) { voos_dia(s); }, "GET", "/api/acars/voos", "",
                   R"({"voos":[]})"},
        CasoPedido{"reservar_lote",
                   [](const Site& s) {
                     reservar_lote(s, {{"ZAV1234", 1, "2025-03-01"}, {"ZAV1234", 2, "2025-03-02"}});
                   },
                   "POST", "/api/acars/reservas/lote",
                   R"({"itens":[{"numero":"ZAV1234","perna":1,"data_voo":"2025-03-01"},)"
                   R"({"numero":"ZAV1234","perna":2,"data_voo":"2025-03-02"}]})"},
        CasoPedido{"cancelar_reserva", [](const Site& s) { cancelar_reserva(s, Json(57)); },
                   "DELETE", "/api/acars/reservas/57", ""},
        CasoPedido{"cancelar_reserva_texto", [](const Site& s) { cancelar_reserva(s, Json("57")); },
                   "DELETE", "/api/acars/reservas/57", ""},
        CasoPedido{"cancelar_reserva_barra",
                   [](const Site& s) { cancelar_reserva(s, Json("../eu")); }, "DELETE",
                   "/api/acars/reservas/..%2Feu", ""},
        CasoPedido{"cancelar_reserva_pontos",
                   [](const Site& s) { cancelar_reserva(s, Json("..")); }, "DELETE",
                   "/api/acars/reservas/%2E%2E", ""},
        CasoPedido{"conexoes", [](const Site& s) { conexoes(s, "SBGR", "SBRJ", "2025-03-01"); },
                   "GET", "/api/conexoes?origem=SBGR&destino=SBRJ&data=2025-03-01", "",
                   R"({"viagens":[]})"},
        CasoPedido{"conexoes_injetadas",
                   [](const Site& s) { conexoes(s, "SBGR&destino=X", "A?B#", "2025 03/01"); },
                   "GET",
                   "/api/conexoes?origem=SBGR%26destino%3DX&destino=A%3FB%23&data=2025%2003%2F01",
                   "", R"({"viagens":[]})"},
        CasoPedido{"briefing", [](const Site& s) { briefing(s, Json(57)); }, "GET",
                   "/api/acars/briefing/57", "", Json{{"reserva", reserva_base()}}.dump()},
        CasoPedido{"briefing_consulta", [](const Site& s) { briefing(s, Json("57?x=1")); }, "GET",
                   "/api/acars/briefing/57%3Fx%3D1", "", Json{{"reserva", reserva_base()}}.dump()},
        CasoPedido{
            "iniciar",
            [](const Site& s) {
              const Json info = iniciar_voo(s, Json(57), "TESTE");
              // A field outside the usual ones must still reach the caller.
              EXPECT_EQ(info["extra"], "vai junto");
            },
            "POST", "/api/acars/iniciar", R"({"reserva_id":57,"sim":"TESTE"})",
            R"({"voo_id":"v-9","numero":"ZAV1234","origem":"SBGR","destino":"SBRJ","extra":"vai junto"})"},
        CasoPedido{
            "posicao_vazia",
            [](const Site& s) { enviar_posicoes(s, Json(901), Json::array(), Json::array()); },
            "POST", "/api/acars/901/posicao", R"({"posicoes":[],"eventos":[]})"},
        CasoPedido{
            "posicao",
            [](const Site& s) {
              enviar_posicoes(s, Json("v 9"), Json::array({{{"t", "x"}, {"lat", -23.5}}}),
                              Json::array({{{"tipo", "fase"}, {"texto", "Táxi"}}}));
            },
            "POST", "/api/acars/v%209/posicao",
            R"({"posicoes":[{"t":"x","lat":-23.5}],"eventos":[{"tipo":"fase","texto":"T\u00e1xi"}]})"},
        CasoPedido{"finalizar", [](const Site& s) { finalizar_voo(s, Json(901), RELATORIO); },
                   "POST", "/api/acars/901/finalizar",
                   R"({"hora_saida":"2025-03-01 13:00:00","hora_decolagem":null,"minutos_voo":61,)"
                   R"("distancia_nm":200.5,"comentario":"\u00d3timo"})",
                   R"({"status":"aprovado","nota":95})"},
        CasoPedido{"cancelar_voo", [](const Site& s) { cancelar_voo(s, Json(901)); }, "POST",
                   "/api/acars/901/cancelar", "{}"},
        CasoPedido{"historico", [](const Site& s) { historico(s); }, "GET", "/api/acars/historico",
                   "", R"({"voos":[]})"},
        CasoPedido{
            "detalhe", [](const Site& s) { detalhe_voo(s, Json(12)); }, "GET",
            "/api/acars/historico/12", "",
            R"({"voo":{"numero":"ZAV1","origem":"SBGR","destino":"SBRJ","status":"aprovado"},"eventos":[]})"},
        CasoPedido{
            "estatisticas", [](const Site& s) { estatisticas(s); }, "GET",
            "/api/acars/estatisticas", "",
            R"({"totais":{"minutos":0,"voos":0,"distancia":0,"combustivel":0,"nota_media":null,)"
            R"("pouso_medio":null,"melhor_pouso":null,"pontuais":0,"com_horario":0,"mais_longo":null,)"
            R"("notas_100":null},"por_mes":[],"pousos":[],"por_tipo":[],"rotas":[]})"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(PedidosChave, EntrarNaoUsaAChaveGuardada) {
  ServidorTeste srv;
  srv.responder(Resposta{200, R"({"chave":"nova"})"});
  const Site s(srv.url(), "chave-velha");
  EXPECT_EQ(entrar(s, "ZIV001", "x"), "nova");
  // cabecalho gives an empty string for a missing header, so this holds whether the header is
  // absent or merely lacks the old key.
  EXPECT_EQ(srv.ultimo().cabecalho("Authorization").find("chave-velha"), std::string::npos);
}

TEST(PedidosChave, RespostaRuimDoSiteViraErroSemCodigo) {
  ServidorTeste srv;
  srv.responder(Resposta{200, R"({"reservas":[]})"});
  const Site s(srv.url(), "k");
  try {
    perfil(s);
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    EXPECT_STREQ(e.what(), "Resposta do site sem o campo \"piloto\".");
    // No code, because the HTTP exchange itself succeeded with 200 and it is the content that
    // falls short.
    EXPECT_FALSE(e.codigo.has_value());
  }
}

}  // namespace
}  // namespace darevuze::site
