/*
 * Starts one server per certificate, all with the same catch-all GET route, and keeps them in a
 * map keyed by certificate name. Server threads append to a single request log under a mutex, and
 * autorizacoes() filters that log by server name.
 */
#pragma once

// One HTTPS server on 127.0.0.1 per test certificate (cpp-httplib over
// OpenSSL), each logging the requests it gets. Native builds only.

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/comum/certificados_teste.h"
#include "tests/comum/servidor_loopback.h"

namespace darevuze::teste {

class ServidoresTls {
 public:
  // What a server logged of one request.
  struct Registro {
    std::string servidor;  // "bom", "autoassinado", "outro_host", "vencido"
    // Empty when the request had no such header.
    std::string autorizacao;
  };

  explicit ServidoresTls(const CertificadosTeste& c,
                         std::function<void(const Registro&)> ao_pedido = {})
      : ao_pedido_(std::move(ao_pedido)) {
    for (const auto& [nome, cert] : {std::pair{"bom", &c.bom},
                                     {"autoassinado", &c.autoassinado},
                                     {"outro_host", &c.outro_host},
                                     {"vencido", &c.vencido}}) {
      // Built in place inside the map, whose nodes do not move, so the reference stays good while
      // later servers are added.
      auto& s = servidores_[nome];
      s.srv = std::make_unique<httplib::SSLServer>(cert->x509.get(), cert->chave.get());
      if (!s.srv->is_valid()) throw std::runtime_error("the TLS test server has no certificate");
      // The name is copied into the handler, which outlives this loop.
      s.srv->Get(
          ".*", [this, n = std::string(nome)](const httplib::Request& req, httplib::Response& res) {
            Registro r{n, req.get_header_value("Authorization")};
            {
              std::lock_guard l(m_);
              pedidos_.push_back(r);
            }
            // Called on the server's thread after the lock is released, so the callback may itself
            // call autorizacoes().
            if (ao_pedido_) ao_pedido_(r);
            res.set_content(R"({"ok":true})", "application/json");
          });
      // Serving starts here, once the route is set.
      s.rede.emplace(*s.srv);
    }
  }

  // An unknown name throws std::out_of_range.
  int porta(const std::string& servidor) const { return servidores_.at(servidor).rede->porta(); }
  std::string url(const std::string& servidor) const {
    // Uses the name, not the address, because the certificates carry DNS:localhost; that leaves
    // "outro_host" as the one with a mismatched name.
    return "https://localhost:" + std::to_string(porta(servidor));
  }
  // The Authorization headers `servidor` received.
  std::vector<std::string> autorizacoes(const std::string& servidor) const {
    std::lock_guard l(m_);
    std::vector<std::string> r;
    for (const auto& p : pedidos_)
      if (p.servidor == servidor) r.push_back(p.autorizacao);
    return r;
  }
  // In the map's alphabetical order, not the order of creation.
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (const auto& [n, s] : servidores_) r.push_back(n);
    return r;
  }

 private:
  struct Um {
    std::unique_ptr<httplib::SSLServer> srv;
    std::optional<ServidorLoopback> rede;
    ~Um() {
      rede.reset();  // stopped before the server goes
    }
  };
  mutable std::mutex m_;
  std::vector<Registro> pedidos_;
  std::function<void(const Registro&)> ao_pedido_;
  // Declared last so it is destroyed first: the server threads end before the mutex, log and
  // callback they use.
  std::map<std::string, Um> servidores_;
};

}  // namespace darevuze::teste
