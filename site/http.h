#pragma once

// One HTTP exchange over libcurl, shared by the site client and the weather call.
// Internal to darevuze_site: callers map its failures to their own errors.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace darevuze::site::http {

struct Pedido {
  std::string_view metodo = "GET";  // "GET", "POST", "DELETE"...
  std::string endereco;
  std::vector<std::string> cabecalhos;  // "Name: value"; "Name:" drops a default one
  std::optional<std::string> corpo;     // absent: no body
  // Bounds the connection and each wait on the reply, not the whole reply.
  double timeout_s = 25.0;
  // A status outside 200-299 fails, in the transport's own words. Redirects are
  // never followed, so a 3xx is a failure too, not an empty success.
  bool falhar_com_status = false;
  // https only; false also lets plain http through.
  bool so_https = false;
  // Tests only: one more root certificate (PEM) trusted for this exchange.
  std::string ca_teste_pem;
};

struct Resposta {
  long status = 0;
  std::string corpo;
};

// The transport failed; the message is its own description.
struct FalhaTransporte : std::runtime_error {
  FalhaTransporte(const std::string& descricao, bool sem_conexao)
      : std::runtime_error(descricao), sem_conexao(sem_conexao) {}
  // Nothing reached the server: name resolution, connection, TLS or sending
  // failed, or the connection timed out.
  bool sem_conexao;
};

// Blocks; any thread. Each call opens its own connection. Throws FalhaTransporte.
Resposta enviar(const Pedido& p);

}  // namespace darevuze::site::http
