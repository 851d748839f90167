/*
 * Answers GET, POST, PUT and DELETE on any path through one handler, which records the request,
 * picks the reply and sends it whole, delayed or in pieces. Handlers run on the server's threads
 * while the test reads and sets state, so m_ guards the log, the reply and the stop flag. Stopping
 * sets the flag and wakes waiting handlers before the network side is shut down.
 */
#pragma once

// A real HTTP server on 127.0.0.1 for the site tests: port chosen by the system,
// every request recorded, the reply chosen by the test.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/comum/servidor_loopback.h"

namespace darevuze::site::teste {

struct Pedido {
  std::string metodo;
  std::string alvo;  // path and query exactly as sent
  std::string corpo;
  httplib::Headers cabecalhos;
  bool tem(const std::string& nome) const { return cabecalhos.count(nome) > 0; }
  // Returns an empty string when the header is absent; use tem to tell absent from empty.
  std::string cabecalho(const std::string& nome) const {
    auto it = cabecalhos.find(nome);
    return it == cabecalhos.end() ? std::string() : it->second;
  }
};

struct Resposta {
  int status = 200;
  std::string corpo = "{}";
  std::string tipo = "application/json";
  std::chrono::milliseconds atraso{0};  // before the reply starts
  // When > 0 the body goes in this many pieces, one per `intervalo`.
  int pedacos = 0;
  std::chrono::milliseconds intervalo{0};
};

class ServidorTeste {
 public:
  ServidorTeste() {
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
      _tratar(req, res);
    };
    srv_.Get(".*", tratar);
    srv_.Post(".*", tratar);
    srv_.Delete(".*", tratar);
    srv_.Put(".*", tratar);
    rede_.emplace(srv_);
  }
  // Must stop the server first: m_, cv_ and the log are declared after rede_, so they are
  // destroyed before it, and a running handler uses them.
  ~ServidorTeste() { parar(); }

  void parar() {
    {
      std::lock_guard<std::mutex> l(m_);
      parando_ = true;
    }
    cv_.notify_all();
    rede_->parar();
  }

  int porta() const { return rede_->porta(); }
  std::string url() const { return rede_->url(); }

  void responder(Resposta r) {
    std::lock_guard<std::mutex> l(m_);
    fixa_ = std::move(r);
    // Cleared because _tratar prefers the function to the fixed reply when both are set.
    funcao_ = nullptr;
  }
  void responder(std::function<Resposta(const Pedido&)> f) {
    std::lock_guard<std::mutex> l(m_);
    funcao_ = std::move(f);
  }

  std::vector<Pedido> pedidos() const {
    std::lock_guard<std::mutex> l(m_);
    return pedidos_;
  }
  Pedido ultimo() const {
    std::lock_guard<std::mutex> l(m_);
    return pedidos_.empty() ? Pedido{} : pedidos_.back();
  }

 private:
  void _tratar(const httplib::Request& req, httplib::Response& res) {
    Pedido p{req.method, req.target, req.body, req.headers};
    Resposta r;
    {
      std::lock_guard<std::mutex> l(m_);
      pedidos_.push_back(p);
      // Runs funcao_ with m_ held, so it must not call pedidos, ultimo or responder: std::mutex is
      // not recursive and the handler would block itself.
      r = funcao_ ? funcao_(p) : fixa_;
    }
    if (r.atraso.count() > 0) {
      // Wakes early when the server stops, so no test waits for a sleeping handler.
      std::unique_lock<std::mutex> l(m_);
      cv_.wait_for(l, r.atraso, [this] { return parando_; });
    }
    res.status = r.status;
    if (r.pedacos > 0) {
      // The provider runs after _tratar has returned and r is gone, so it shares ownership of a
      // copy of the body.
      auto corpo = std::make_shared<std::string>(r.corpo);
      const int n = r.pedacos;
      const auto intervalo = r.intervalo;
      res.set_chunked_content_provider(
          r.tipo, [this, corpo, n, intervalo, i = 0](std::size_t, httplib::DataSink& sink) mutable {
            // Rounds up, so the last piece may be short: 10 bytes in 4 pieces go as 3, 3, 3 and 1.
            // A tiny body can need fewer pieces than asked for.
            const std::size_t tam = (corpo->size() + n - 1) / n;
            const std::size_t ini = static_cast<std::size_t>(i) * tam;
            if (ini >= corpo->size()) {
              sink.done();
              return true;
            }
            if (i > 0) {
              std::unique_lock<std::mutex> l(m_);
              // Returning false makes httplib give up the reply halfway instead of ending it
              // properly.
              if (cv_.wait_for(l, intervalo, [this] { return parando_; })) return false;
            }
            sink.write(corpo->data() + ini, std::min(tam, corpo->size() - ini));
            ++i;
            return true;
          });
    } else if (!r.corpo.empty()) {
      res.set_content(r.corpo, r.tipo);
    }
  }

  httplib::Server srv_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool parando_ = false;
  Resposta fixa_;
  std::function<Resposta(const Pedido&)> funcao_;
  std::vector<Pedido> pedidos_;
};

}  // namespace darevuze::site::teste
