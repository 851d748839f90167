/*
 * Checks the weather lookup against a local server: how airport codes become one query, how the
 * reply becomes a map from code to report, and how failures surface. Empty codes are dropped and
 * the rest go out in a single request; if none remain, no request is made. The reply is read as a
 * list of objects keyed by icaoId. Failures must arrive as a std::runtime_error that is not an
 * ErroSite, so the failure tests treat an ErroSite as wrong.
 */
#include "site/metar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servidor_teste.h"
#include "site/site.h"
#include "tests/comum/porta_fechada.h"

namespace darevuze::site {
namespace {

using teste::Pedido;
using teste::Resposta;
using teste::ServidorTeste;

class Metar : public ::testing::Test {
 protected:
  ServidorTeste srv;
};

TEST_F(Metar, ConsultaCodificadaESoOUserAgent) {
  srv.responder(Resposta{200, "[]"});
  EXPECT_TRUE(metar({"SBGR", "SBKP", ""}, srv.url() + "/").empty());
  ASSERT_EQ(srv.pedidos().size(), 1u);
  const Pedido p = srv.ultimo();
  EXPECT_EQ(p.metodo, "GET");
  EXPECT_EQ(p.alvo, "/api/data/metar?format=json&ids=SBGR%2CSBKP");
  EXPECT_EQ(p.corpo, "");
  EXPECT_EQ(p.cabecalho("User-Agent"), "Darevuze/2.1");
  // Besides Host and the User-Agent nothing is said: above all no key.
  for (const auto& [nome, valor] : p.cabecalhos) {
    // httplib's server adds REMOTE_ADDR, LOCAL_PORT and the like to the header map itself, so they
    // do not count as sent by the client. With position 0, rfind is a prefix test.
    const bool do_servidor = nome.rfind("REMOTE_", 0) == 0 || nome.rfind("LOCAL_", 0) == 0;
    EXPECT_TRUE(do_servidor || nome == "Host" || nome == "User-Agent") << nome << ": " << valor;
  }
  EXPECT_FALSE(p.tem("Authorization"));
}

TEST(MetarIds, CodificacaoDaListaInteira) {
  struct Caso {
    std::vector<std::string> codigos;
    std::string ids;
  };
  // The result is that of joining the codes with commas and then encoding the whole text, so the
  // comma becomes %2C too. For {"a b", "Ç&="} the joined text is a b,Ç&=, where Ç is the UTF-8
  // bytes C3 87. The characters _ . - ~ and / pass unchanged, and letter case is kept.
  const std::vector<Caso> casos = {
      {{"SBGR", "SBKP", "SBRJ"}, "SBGR%2CSBKP%2CSBRJ"},
      {{"", "SBGR", ""}, "SBGR"},
      {{"SBGR", "SBGR"}, "SBGR%2CSBGR"},  // asked twice, as given
      {{"sb_x.y-z~/w"}, "sb_x.y-z~/w"},
      {{"a b", "Ç&="}, "a%20b%2C%C3%87%26%3D"},
      {{"", ""}, ""},
      {{}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ids);
    EXPECT_EQ(ids_metar(c.codigos), c.ids);
  }
}

TEST_F(Metar, SemCodigosNaoPergunta) {
  EXPECT_TRUE(metar({"", ""}, srv.url()).empty());
  EXPECT_TRUE(metar({}, srv.url()).empty());
  // Not even a request with an empty ids parameter may go out.
  EXPECT_TRUE(srv.pedidos().empty());
}

TEST_F(Metar, RespostasViramMapaPorCodigo) {
  struct Caso {
    const char* nome;
    Resposta resposta;
    std::map<std::string, std::string> brutos;  // code -> rawOb
  };
  // A 200 without a body and a 204 both mean no reports, not an error; a body of blanks, by
  // contrast, is a parse error in the failure cases below. Airports the reply leaves out are
  // missing from the map, so callers must not count on finding each code they asked for.
  const std::vector<Caso> casos = {
      {"corpo vazio", {200, ""}, {}},
      {"sem conteudo", {204, ""}, {}},
      {"lista vazia", {200, "[]"}, {}},
      {"um dos dois aeroportos",
       {200,
        R"([{"icaoId":"SBGR","rawOb":"METAR SBGR 071500Z 09012KT 9999 FEW030 26/18 Q1012","wdir":90}])"},
       {{"SBGR", "METAR SBGR 071500Z 09012KT 9999 FEW030 26/18 Q1012"}}},
      {"codigo repetido: o ultimo fica",
       {200,
        R"([{"icaoId":"SBGR","rawOb":"velho"},{"icaoId":"SBKP","rawOb":"kp"},{"icaoId":"SBGR","rawOb":"novo"}])"},
       {{"SBGR", "novo"}, {"SBKP", "kp"}}},
      {"texto utf-8",
       {200, R"([{"icaoId":"SBGR","rawOb":"São Paulo"}])", "text/plain"},
       {{"SBGR", "São Paulo"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    srv.responder(c.resposta);
    const auto m = metar({"SBGR", "SBKP"}, srv.url());
    std::map<std::string, std::string> brutos;
    for (const auto& [codigo, r] : m) brutos[codigo] = r.value("rawOb", "");
    EXPECT_EQ(brutos, c.brutos);
  }
  // The whole report travels, not only the raw text.
  srv.responder(Resposta{200, R"([{"icaoId":"SBGR","wdir":"VRB","wspd":3,"temp":26.5}])"});
  EXPECT_EQ(metar({"SBGR"}, srv.url()).at("SBGR"),
            Json::parse(R"({"icaoId":"SBGR","wdir":"VRB","wspd":3,"temp":26.5})"));
}

struct CasoFalha {
  const char* nome;
  Resposta resposta;
  std::string trecho;  // part of the message the transport or the reader writes
};

void PrintTo(const CasoFalha& c, std::ostream* os) {
  *os << c.nome;
}

class MetarFalhas : public ::testing::TestWithParam<CasoFalha> {
 protected:
  ServidorTeste srv;
};

TEST_P(MetarFalhas, ErroComAMensagemDeQuemFalhouESemStatus) {
  const CasoFalha& c = GetParam();
  srv.responder(c.resposta);
  // Handlers are tried in order: an ErroSite that is also a runtime_error would land in the
  // accepting branch if that one came first.
  try {
    metar({"SBGR", "SBKP"}, srv.url());
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    // A site error would carry its status into the sign-out rule.
    FAIL() << "erro do site: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
  }
}

// One bad item spoils the whole reply: in [{"icaoId":"SBGR"},42] the first report is valid, yet
// the call throws. A status such as 301 fails on its number even with a readable list in the body.
// The nao_utf8 body is an ordinary literal because \xff would not be an escape in a raw one.
INSTANTIATE_TEST_SUITE_P(
    Metar, MetarFalhas,
    ::testing::Values(CasoFalha{"http_503", {503, R"({"erro":"fora do ar"})"}, "503"},
                      // Not followed: a list in its body is no weather.
                      CasoFalha{"redirecionamento_301", {301, R"([{"icaoId":"SBGR"}])"}, "301"},
                      CasoFalha{"redirecionamento_302", {302, "[]"}, "302"},
                      CasoFalha{"nao_modificado_304", {304, ""}, "304"},
                      CasoFalha{"http_401", {401, ""}, "401"},
                      CasoFalha{"objeto_em_vez_de_lista", {200, R"({"icaoId":"SBGR"})"}, "array"},
                      CasoFalha{
                          "item_que_nao_e_objeto", {200, R"([{"icaoId":"SBGR"},42])"}, "at()"},
                      CasoFalha{"item_sem_codigo", {200, R"([{"rawOb":"METAR"}])"}, "icaoId"},
                      CasoFalha{"codigo_que_nao_e_texto", {200, R"([{"icaoId":5}])"}, "string"},
                      CasoFalha{"nao_json", {200, "<html>ok</html>", "text/html"}, "parse error"},
                      CasoFalha{"nao_utf8", {200, "[{\"icaoId\":\"SB\xff\"}]"}, "parse error"},
                      CasoFalha{"cortado", {200, R"([{"icaoId":"SBGR")"}, "parse error"},
                      CasoFalha{"so_espacos", {200, "  "}, "parse error"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Metar, RespostaMaisLentaQueOTempoLimite) {
  // The reply would come after 3 s; a 1 s limit gives up first.
  srv.responder(
      Resposta{200, R"([{"icaoId":"SBGR"}])", "application/json", std::chrono::milliseconds(3000)});
  try {
    // The third argument is the limit in seconds. The handler still waiting on the server is woken
    // when the fixture is destroyed, so the test need not last the full 3 s.
    metar({"SBGR"}, srv.url(), 1.0);
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    FAIL() << "erro do site: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

TEST(MetarConexao, ServicoForaDoArEErroDoTransporte) {
  const darevuze::teste::PortaFechada fechada;
  try {
    metar({"SBGR"}, fechada.url());
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    FAIL() << "erro do site: " << e.what();
  } catch (const std::runtime_error& e) {
    // curl's own words, not the site client's "Sem conexão com o site".
    EXPECT_EQ(std::string(e.what()).find("site"), std::string::npos) << e.what();
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

}  // namespace
}  // namespace darevuze::site
