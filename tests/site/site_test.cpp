/*
 * Drives Site::chamar against servers on this machine and checks both directions: the headers,
 * target and body that go out, and the Json or ErroSite that comes back. The fixture tests script
 * a ServidorTeste with responder, make the call and then inspect what arrived through ultimo or
 * pedidos; the SiteConexao tests use endpoints that refuse, stall or do not speak TLS. Two things
 * tell failures apart: codigo holds the status when the site answered outside 2xx and is empty
 * otherwise, and the text "Sem conexão" is kept for calls whose request did not get through.
 */
#include "site/site.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "servidor_teste.h"
#include "tests/comum/porta_fechada.h"
#include "tests/comum/servidor_sem_tls.h"

#ifdef __linux__
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace darevuze::site {
namespace {

using teste::Pedido;
using teste::Resposta;
using teste::ServidorTeste;

class SiteTransporte : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so the list of requests starts empty and can
  // be counted exactly.
  ServidorTeste srv;
};

TEST_F(SiteTransporte, CabecalhosEmTodoPedido) {
  // The blanks and the newline around the key must be trimmed: a line break inside a header value
  // would end the header early.
  const Site s(srv.url(), "  abc123 \n");
  for (const char* metodo : {"GET", "POST", "DELETE"}) {
    SCOPED_TRACE(metodo);
    s.chamar(metodo, "/api/x");
    const Pedido p = srv.ultimo();
    EXPECT_EQ(p.metodo, metodo);
    EXPECT_EQ(p.cabecalho("Authorization"), "Bearer abc123");
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(p.cabecalho("User-Agent"), "Darevuze/2.1");
    // Without a body argument nothing is sent as body, yet Content-Type is present all the same.
    EXPECT_EQ(p.corpo, "");
  }
}

// Logging in happens before there is a key, so a Site built without one must still be able to make
// the call.
TEST_F(SiteTransporte, ChaveVaziaAindaMandaBearer) {
  const Site s(srv.url());
  s.chamar("POST", "/api/acars-entrar", Json{{"login", "ZIV001"}});
  const Pedido p = srv.ultimo();
  ASSERT_TRUE(p.tem("Authorization"));
  // The server trims the blank after "Bearer"; the header is there all the same.
  EXPECT_EQ(p.cabecalho("Authorization").substr(0, 6), "Bearer");
  // "Bearer" has 6 characters, so 7 leaves room for the one blank and nothing else.
  EXPECT_LE(p.cabecalho("Authorization").size(), 7u);
}

TEST_F(SiteTransporte, BarrasFinaisDoEnderecoSaem) {
  for (const std::string fim : {"", "/", "///"}) {
    SCOPED_TRACE("base terminada em '" + fim + "'");
    const Site s(srv.url() + fim, "k");
    EXPECT_EQ(s.url(), srv.url());
    s.chamar("GET", "/api/acars/eu?x=1");
    EXPECT_EQ(srv.ultimo().alvo, "/api/acars/eu?x=1");
  }
}

TEST_F(SiteTransporte, CorposComoTextoJson) {
  struct Caso {
    const char* nome;
    const char* metodo;
    std::optional<Json> corpo;
    std::string esperado;
  };
  // "z" goes in before "a", so sorted output would fail the comparison.
  Json ordenado = Json::object();
  ordenado["z"] = 1;
  ordenado["a"] = "Táxi → ✈";
  const std::vector<Caso> casos = {
      {"objeto vazio", "POST", Json::object(), "{}"},
      {"sem corpo", "POST", std::nullopt, ""},
      {"ordem e não-ASCII escapado", "POST", ordenado, R"({"z":1,"a":"T\u00e1xi \u2192 \u2708"})"},
      {"lista", "POST", Json::array({1, 2}), "[1,2]"},
      {"DELETE com corpo", "DELETE", Json{{"a", 1}}, R"({"a":1})"},
  };
  const Site s(srv.url(), "k");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    s.chamar(c.metodo, "/api/x", c.corpo);
    // Checked for the DELETE case above all: carrying a body must not turn it into another method.
    EXPECT_EQ(srv.ultimo().metodo, c.metodo);
    EXPECT_EQ(srv.ultimo().corpo, c.esperado);
    EXPECT_EQ(srv.ultimo().cabecalho("Content-Type"), "application/json");
  }
}

TEST_F(SiteTransporte, RespostaDeSucessoDecodificada) {
  // Escaped and raw UTF-8 must decode to the same name. Status 299 with text/plain shows that the
  // whole 2xx range is success and that the declared type does not decide whether the body is
  // parsed.
  const std::vector<Resposta> respostas = {
      {200, R"({"voos":[1,2],"nome":"S\u00e3o Paulo"})"},
      {201, R"({"voos":[1,2],"nome":"São Paulo"})"},
      {299, R"({"voos":[1,2],"nome":"São Paulo"})", "text/plain"},
  };
  const Site s(srv.url(), "k");
  for (const auto& r : respostas) {
    SCOPED_TRACE(r.status);
    srv.responder(r);
    const Json j = s.chamar("GET", "/api/x");
    EXPECT_EQ(j["voos"], Json::array({1, 2}));
    EXPECT_EQ(j["nome"], "São Paulo");
  }
  // A successful reply may also be a list at the top level.
  srv.responder(Resposta{200, R"([{"icao":"SBGR"}])"});
  EXPECT_TRUE(s.chamar("GET", "/api/aeroportos").is_array());
}

struct CasoErro {
  const char* nome;
  Resposta resposta;
  std::string mensagem;  // empty: any message but the connection one
  // Empty for the 2xx cases: the status was fine and the body was the problem, so there is no
  // error code to report.
  std::optional<int> codigo;
};

// Failures name the case, not its bytes.
void PrintTo(const CasoErro& c, std::ostream* os) {
  *os << c.nome;
}

class SiteErros : public ::testing::TestWithParam<CasoErro> {
 protected:
  ServidorTeste srv;
};

// Each case scripts one reply and expects chamar to throw. A case with no fixed message still has
// to give some text, and one that does not blame the connection, since the server did answer.
TEST_P(SiteErros, MapeiaFalha) {
  const CasoErro& c = GetParam();
  srv.responder(c.resposta);
  const Site s(srv.url(), "k");
  try {
    s.chamar("GET", "/api/acars/eu");
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    if (!c.mensagem.empty())
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    else {
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_EQ(std::string(e.what()).rfind("Sem conexão", 0), std::string::npos) << e.what();
    }
    EXPECT_EQ(e.codigo, c.codigo);
  }
}

// The site's own text is used when the body is an object whose "erro" is a non-empty string;
// otherwise the message is built from the status, so 422 with "erro" 5 gives "Erro 422 do site". A
// redirect ignores "erro" altogether. An empty body fails even with 200 or 204, because callers
// are promised Json. The case names become test names, so they must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Site, SiteErros,
    ::testing::Values(
        CasoErro{"html_500",
                 {500, "<html><body>Internal</body></html>", "text/html"},
                 "Erro 500 do site",
                 500},
        CasoErro{
            "erro_do_site_401", {401, R"({"erro":"Chave inv\u00e1lida"})"}, "Chave inválida", 401},
        CasoErro{"erro_utf8_409", {409, R"({"erro":"Voo já reservado"})"}, "Voo já reservado", 409},
        CasoErro{"corpo_lista", {403, R"([{"erro":"x"}])"}, "Erro 403 do site", 403},
        CasoErro{"erro_vazio", {400, R"({"erro":""})"}, "Erro 400 do site", 400},
        CasoErro{"erro_nulo", {400, R"({"erro":null})"}, "Erro 400 do site", 400},
        CasoErro{"erro_nao_texto", {422, R"({"erro":5})"}, "Erro 422 do site", 422},
        CasoErro{"sem_campo_erro", {404, R"({"mensagem":"x"})"}, "Erro 404 do site", 404},
        CasoErro{"sem_corpo", {503, ""}, "Erro 503 do site", 503},
        CasoErro{"redirecionamento",
                 {302, R"({"erro":"movido"})"},
                 "O site mudou de endereço (resposta 302). Confira o endereço do site em "
                 "Configurações.",
                 302},
        CasoErro{"sucesso_vazio", {200, ""}, "", std::nullopt},
        CasoErro{"sucesso_nao_json", {200, "<html>ok</html>", "text/html"}, "", std::nullopt},
        CasoErro{"sucesso_nao_utf8", {200, "{\"a\":\"\xff\xfe\"}"}, "", std::nullopt},
        CasoErro{"sucesso_cortado", {200, R"({"voos":[1,)"}, "", std::nullopt},
        CasoErro{"sem_conteudo_204", {204, ""}, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(SiteConexao, PortaFechadaDaSemConexaoSemCodigo) {
  const darevuze::teste::PortaFechada fechada;
  const Site s(fechada.url(), "k", 2.0);
  try {
    s.chamar("GET", "/api/acars/eu");
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    const std::string m = e.what();
    // The pilot's words first, the transport's after them.
    EXPECT_EQ(m.rfind("Sem conexão com o site (o servidor não aceitou a conexão — ", 0), 0u) << m;
    // The transport's detail must end inside the parenthesis, with no stray line break after it.
    EXPECT_EQ(m.back(), ')');
    EXPECT_GT(m.size(), std::string("Sem conexão com o site ()").size());
    EXPECT_FALSE(e.codigo.has_value());
  }
}

#ifdef __linux__
// Looks through the files mapped into this process. The leading slash ties the match to the start
// of a file name, so "/usr/lib/libcurl.so.4" counts.
bool curl_no_processo() {
  std::ifstream mapas("/proc/self/maps");
  std::string linha;
  while (std::getline(mapas, linha))
    if (linha.find("/libcurl.so") != std::string::npos) return true;
  return false;
}

// libcurl (with the TLS and directory libraries behind it) stays out of the
// process until the first request: about 5 MB at a screen that makes none. The
// check runs in a fresh process, where no earlier test has made a request.
TEST(SiteConexao, ClienteHttpCarregadoSoNoPrimeiroPedido) {
  // The threadsafe style runs the test binary again for the child and does not just fork, so a
  // libcurl loaded by an earlier test is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 1 if the library was there too early, 2 if the
  // request did not load it, 0 if both checks held.
  EXPECT_EXIT(
      {
        if (curl_no_processo()) {
          std::fputs("libcurl carregada antes de qualquer pedido\n", stderr);
          std::exit(1);
        }
        const darevuze::teste::PortaFechada fechada;
        try {
          // The closed port makes the call fail, which does not matter here: the attempt is enough
          // to load the library.
          Site(fechada.url(), "k", 2.0).chamar("GET", "/api/acars/eu");
        } catch (const ErroSite&) {
        }
        if (!curl_no_processo()) {
          std::fputs("libcurl ausente depois do pedido\n", stderr);
          std::exit(2);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(SiteConexao, TempoEsgotadoAoConectarDaSemConexao) {
#ifdef __linux__
  // A listening socket whose accept queue is full: Linux drops further SYNs, so
  // the connection never completes and no byte of the request goes out.
  const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(escuta, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tam = sizeof end;
  // The port is still zero here, so the system picks a free one; getsockname below reads it back
  // for the address.
  ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
  ASSERT_EQ(::listen(escuta, 0), 0);
  ASSERT_EQ(::getsockname(escuta, reinterpret_cast<sockaddr*>(&end), &tam), 0);
  std::vector<int> enchimento;
  // Linux admits one connection even with a backlog of 0, so several attempts are made to be sure
  // the queue is full. They are non-blocking because those beyond the queue would otherwise hang
  // the test.
  for (int i = 0; i < 4; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(c, F_SETFL, O_NONBLOCK);
    ::connect(c, reinterpret_cast<sockaddr*>(&end), sizeof end);
    enchimento.push_back(c);
  }
  const Site s("http://127.0.0.1:" + std::to_string(ntohs(end.sin_port)), "k", 1.0);
  try {
    s.chamar("GET", "/api/acars/eu");
    // Not FAIL(), which would return at once and skip closing the sockets below.
    ADD_FAILURE() << "sem erro";
  } catch (const ErroSite& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Sem conexão com o site (", 0), 0u) << e.what();
    EXPECT_FALSE(e.codigo.has_value());
  }
  for (int c : enchimento) ::close(c);
  ::close(escuta);
#else
  GTEST_SKIP() << "depends on how Linux treats a full accept queue";
#endif
}

TEST(SiteConexao, EnderecoInvalidoFalhaSemCodigo) {
  const darevuze::teste::PortaFechada fechada;
  // Every one stays on loopback: none goes to the system's name resolver.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"ftp://" + fechada.endereco(), "endereço inválido (use http:// ou https://)"},
      {fechada.endereco(), "o servidor não aceitou a conexão"},
      {"", "endereço inválido (use http:// ou https://)"},
  };
  for (const auto& [url, motivo] : casos) {
    SCOPED_TRACE(url);
    const Site s(url, "k", 1.0);
    try {
      s.chamar("GET", "/api/acars/eu");
      FAIL() << "sem erro";
    } catch (const ErroSite& e) {
      // The opening parenthesis in the search text pins the reason to the start of the detail,
      // ahead of any transport wording.
      EXPECT_NE(std::string(e.what()).find("(" + motivo), std::string::npos) << e.what();
      EXPECT_FALSE(e.codigo.has_value());
    }
  }
}

// HTTPS to a server that answers in plain text: the TLS handshake fails. On
// Windows Schannel describes it in the system's language and code page; the
// pilot reads our words first and then that description, in valid UTF-8.
TEST(SiteConexao, FalhaDoHttpsEmPortuguesEUtf8) {
  // The port does accept the connection, so the failure comes from the handshake and needs wording
  // other than that of a closed port.
  const darevuze::teste::ServidorSemTls sem_tls;
  const Site s(sem_tls.url_https(), "k", 5.0);
  try {
    s.chamar("GET", "/api/acars/eu");
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Sem conexão com o site (a conexão segura (HTTPS) falhou — ", 0), 0u) << m;
    // The JSON writer refuses text that is not UTF-8.
    EXPECT_NO_THROW((void)Json(m).dump()) << m;
    EXPECT_FALSE(e.codigo.has_value());
  }
}

TEST_F(SiteTransporte, RespostaQueNaoChegaEstouraOTempo) {
  // The reply is held for 4 s against a limit of 1 s, a gap wide enough that a slow machine does
  // not change the outcome.
  srv.responder(Resposta{200, "{}", "application/json", std::chrono::milliseconds(4000)});
  const Site s(srv.url(), "k", 1.0);
  try {
    s.chamar("GET", "/api/acars/eu");
    FAIL() << "sem erro";
  } catch (const ErroSite& e) {
    // The request went out, so this is not a connection failure.
    EXPECT_EQ(std::string(e.what()).rfind("Sem conexão", 0), std::string::npos) << e.what();
    // The separate opening matters to whoever reads it: the server may already have acted on this
    // request, which a connection failure would rule out.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Falha na resposta do site (o servidor demorou demais para responder", 0),
              0u)
        << e.what();
    EXPECT_FALSE(e.codigo.has_value());
  }
}

TEST_F(SiteTransporte, RespostaLentaMasVivaNaoECortada) {
  // Each piece comes well within the 1 s wait (a loaded machine may delay one a
  // lot), the whole reply takes longer than it: 12 pieces, 11 pauses of 100 ms.
  Resposta r{
      200, R"({"voos":["aaa","bbb","ccc","ddd","eee","fff","ggg","hhh","iii","jjj","kkk","lll"]})"};
  // The pauses alone add up to 1100 ms, so a 1 s limit on the whole call would cut this reply. The
  // limit has to apply to the silence between pieces.
  r.pedacos = 12;
  r.intervalo = std::chrono::milliseconds(100);
  srv.responder(r);
  const Site s(srv.url(), "k", 1.0);
  EXPECT_EQ(s.chamar("GET", "/api/acars/voos")["voos"].size(), 12u);
}

// One const Site is shared by eight threads, and each must get the reply to its own request.
TEST_F(SiteTransporte, ChamadasSimultaneasNoMesmoCliente) {
  // Echoing the target back makes a swapped reply visible, and the 50 ms delay keeps the calls
  // overlapping.
  srv.responder([](const Pedido& p) {
    return Resposta{200, Json{{"alvo", p.alvo}}.dump(), "application/json",
                    std::chrono::milliseconds(50)};
  });
  const Site s(srv.url(), "k");
  constexpr int N = 8;
  // Sized before the threads start: each one writes its own element, so the vector neither grows
  // nor needs a lock.
  std::vector<std::string> recebido(N);
  std::atomic<int> falhas{0};
  std::vector<std::thread> fios;
  for (int i = 0; i < N; ++i)
    fios.emplace_back([&, i] {
      // An exception that left the thread function would end the whole program, so it is counted
      // and checked after the join.
      try {
        recebido[i] = s.chamar("GET", "/api/n/" + std::to_string(i))["alvo"].get<std::string>();
      } catch (...) {
        ++falhas;
      }
    });
  for (auto& f : fios) f.join();
  EXPECT_EQ(falhas.load(), 0);
  for (int i = 0; i < N; ++i) EXPECT_EQ(recebido[i], "/api/n/" + std::to_string(i));
  // Exactly one request per call: none lost and none sent twice.
  EXPECT_EQ(srv.pedidos().size(), static_cast<std::size_t>(N));
}

}  // namespace
}  // namespace darevuze::site
