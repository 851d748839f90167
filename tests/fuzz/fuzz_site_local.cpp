// The local airline site's request handling: the input is one raw HTTP request
// (method, path, headers, body) sent over a loopback connection to the running
// server. "{chave}" in the input stands for a valid pilot key, so requests reach
// the handlers behind the key. Every request must be answered, and never with a
// 5xx: the site refuses bad input with a 4xx and keeps serving.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "base/relogio.h"
#include "site/mensagens.h"
#include "site/site.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/fuzz/apoio_fuzz.h"
#include "tools/site-local/servidor_local.h"

namespace {

using darevuze::fuzz::exigir;
using darevuze::fuzz::falha;

// Noon in Brasília on a Friday, so the day's timetable is open for booking.
constexpr double MEIO_DIA_BRASILIA = 1741359600.0;

struct Site {
  darevuze::teste::PastaTemporaria pasta{"darevuze-fuzz-site-"};
  darevuze::RelogioVirtual relogio{MEIO_DIA_BRASILIA};
  std::ostringstream log;
  std::unique_ptr<darevuze::site_local::ServidorLocal> servidor;
  std::string chave;

  Site() {
    darevuze::site_local::OpcoesServidor o;
    o.banco = pasta.caminho() / "site.db";
    o.relogio = &relogio;
    o.iteracoes_senha = 1000;
    o.log = &log;
    servidor = std::make_unique<darevuze::site_local::ServidorLocal>(o);
    servidor->companhia().definir_piloto("ZIV050", "senha-do-fuzz");
    servidor->iniciar(0);
    chave =
        darevuze::site::entrar(darevuze::site::Site(servidor->url()), "ZIV050", "senha-do-fuzz");
  }
  ~Site() { servidor->parar(); }
};

std::string trocar_chave(std::string pedido, const std::string& chave) {
  const std::string marca = "{chave}";
  for (auto p = pedido.find(marca); p != std::string::npos;
       p = pedido.find(marca, p + chave.size()))
    pedido.replace(p, marca.size(), chave);
  return pedido;
}

// Every byte the server answers. httplib drops a connection whose client has
// already half-closed, so the request goes out whole and the answer is read
// first; only a server that stays silent (waiting for the rest of an incomplete
// request) gets the end of input, and then closes.
std::string enviar(int porta, const std::string& pedido) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  exigir(s >= 0, "socket");
  timeval espera{10, 0};
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(porta));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    falha("o site local não aceita mais conexões");
  }
  std::size_t feito = 0;
  while (feito < pedido.size()) {
    const auto n = ::send(s, pedido.data() + feito, pedido.size() - feito, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on a request it refuses
    feito += static_cast<std::size_t>(n);
  }
  std::string resposta;
  bool fechou_escrita = false;
  int silencio_ms = 0;
  char buf[4096];
  for (;;) {
    pollfd p{s, POLLIN, 0};
    const int pronto = ::poll(&p, 1, 10);
    if (pronto > 0) {
      const auto n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      resposta.append(buf, static_cast<std::size_t>(n));
      silencio_ms = 0;
      continue;
    }
    silencio_ms += 10;
    // A pause after an answer, or a long silence: say the input is over.
    if (!fechou_escrita && (resposta.empty() ? silencio_ms >= 300 : silencio_ms >= 20)) {
      ::shutdown(s, SHUT_WR);
      fechou_escrita = true;
      silencio_ms = 0;
    }
    exigir(silencio_ms < 10000, "o site local não respondeu nem fechou em 10 s");
  }
  ::close(s);
  return resposta;
}

// Status of every reply in `resposta` (pipelined requests get one each). True
// when there is one and a handler behind the key took every request: none was
// refused for its form (400), its key (401), its path or by the HTTP layer.
bool conferir_respostas(const std::string& resposta) {
  bool aceita = !resposta.empty();
  std::size_t p = 0;
  while (p < resposta.size()) {
    exigir(resposta.compare(p, 9, "HTTP/1.1 ") == 0 && resposta.size() >= p + 12,
           "resposta sem linha de estado");
    exigir(resposta[p + 9] != '5', "o site respondeu 5xx");
    const std::string estado = resposta.substr(p + 9, 3);
    const auto fim_cab = resposta.find("\r\n\r\n", p);
    if (fim_cab == std::string::npos) return false;  // cut short: the server closed
    std::size_t corpo = 0;
    std::string cab = resposta.substr(p, fim_cab - p);
    for (auto& c : cab) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto i = cab.find("\r\ncontent-length: "); i != std::string::npos)
      corpo = std::stoul(cab.substr(i + 18));
    const std::string texto = resposta.substr(fim_cab + 4, corpo);
    // The last two are the HTTP layer's own refusals, before any handler.
    if (estado == "400" || estado == "401" ||
        texto.find("Caminho desconhecido") != std::string::npos ||
        texto.find("Pedido recusado") != std::string::npos)
      aceita = false;
    p = fim_cab + 4 + corpo;
  }
  return aceita;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  static Site site;
  const std::string pedido =
      trocar_chave(std::string(reinterpret_cast<const char*>(dados), tamanho), site.chave);
  const std::string resposta = enviar(site.servidor->porta(), pedido);
  if (conferir_respostas(resposta)) darevuze::fuzz::marcar_aceita();
  return 0;
}
