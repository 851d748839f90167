#include "tools/site-local/servidor_local.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/texto.h"
#include "tools/site-local/erro_pedido.h"
#include "tools/site-local/metar_local.h"

namespace darevuze::site_local {

namespace {

// 16 MiB. The HTTP library refuses a larger body before a handler sees it, and the error handler
// in rotas gives that refusal its JSON text.
constexpr std::size_t CORPO_MAX = 16 * 1024 * 1024;

// Messages quote paths and fields as they came, and a path may decode to bytes
// that are not UTF-8: those go out as U+FFFD instead of failing the reply.
void responder_json(httplib::Response& res, int status, const Json& j) {
  res.status = status;
  res.set_content(j.dump(-1, ' ', true, Json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

Json ler_corpo(const httplib::Request& req) {
  if (req.body.empty()) throw ErroPedido(400, "Pedido sem corpo JSON.");
  // Malformed text throws Json::parse_error, which tratar answers with a 400, so handlers need no
  // check of their own.
  return Json::parse(req.body);
}

// Control characters of a decoded path would forge log lines.
std::string limpo(std::string_view s) {
  // Cut to 200 bytes first, which bounds the length of a log line. The cast below matters where
  // char is signed: UTF-8 bytes from 0x80 up would be negative there and be replaced as control
  // characters.
  std::string r(s.substr(0, 200));
  for (auto& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return r;
}

std::string chave_do_pedido(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  // "Bearer " has seven characters, so a shorter or missing header holds no key. The empty result
  // makes piloto_da_chave answer 401.
  if (h.size() < 7) return {};
  // The scheme is compared without regard to case, so "BEARER abc" and "bearer abc" both give
  // "abc". The key itself keeps its case.
  std::string prefixo = h.substr(0, 7);
  for (auto& c : prefixo)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (prefixo != "bearer ") return {};
  return aparar(std::string_view(h).substr(7));
}

}  // namespace

// Members are built in the order they are declared, so relogio has to stay above companhia, which
// receives it in the constructor.
struct ServidorLocal::Impl {
  explicit Impl(const OpcoesServidor& o)
      : relogio(o.relogio ? *o.relogio : relogio_sistema()),
        log(o.log ? *o.log : std::cerr),
        companhia(o.banco, relogio, o.iteracoes_senha) {}

  // This and log are references: a clock or stream passed in the options must outlive the server.
  // A null option selects the system clock or std::cerr.
  const Relogio& relogio;
  std::ostream& log;
  std::mutex m_log;
  Companhia companhia;
  httplib::Server http;
  std::thread servindo;
  // Set when the listening loop has returned, so that the wait in iniciar also ends if the loop
  // never gets running.
  std::atomic<bool> encerrou{false};
  int porta = 0;

  void registrar(const std::string& linha) {
    std::lock_guard<std::mutex> t(m_log);
    log << linha << '\n';
    log.flush();
  }

  template <class F>
  void tratar(httplib::Response& res, F&& f) {
    try {
      responder_json(res, 200, f());
    } catch (const ErroPedido& e) {
      // ErroPedido and Json::parse_error both derive from std::exception, so their handlers must
      // stay above the general one; otherwise refusals would go out as 500.
      responder_json(res, e.status, Json{{"erro", e.what()}});
    } catch (const Json::parse_error&) {
      responder_json(res, 400, Json{{"erro", "Corpo do pedido não é JSON válido."}});
    } catch (const std::exception& e) {
      // The detail goes to the log alone; the client gets a fixed text.
      registrar(std::string("erro interno: ") + limpo(e.what()));
      responder_json(res, 500, Json{{"erro", "Erro interno do site local."}});
    }
  }

  // A handler that needs a valid key: f(piloto, req) -> Json.
  template <class F>
  httplib::Server::Handler com_chave(F f) {
    // f is captured by copy because the handler stays registered long after com_chave has
    // returned.
    return [this, f](const httplib::Request& req, httplib::Response& res) {
      // The key is checked inside tratar, so a refusal becomes a JSON 401. It is also checked
      // before f runs, so a body is not parsed for a request without a valid key.
      tratar(res, [&] { return f(companhia.piloto_da_chave(chave_do_pedido(req)), req); });
    };
  }

  void rotas() {
    using httplib::Request;
    using httplib::Response;
    // The lambdas capture the companhia member that c refers to, so they remain valid after this
    // method returns.
    auto& c = companhia;

    // The one Companhia route without a key, since it is where keys are obtained. The remote
    // address lets entrar count failures per address.
    http.Post("/api/acars-entrar", [this](const Request& req, Response& res) {
      tratar(res, [&] { return companhia.entrar(ler_corpo(req), req.remote_addr); });
    });
    http.Get("/api/data/metar", [this](const Request& req, Response& res) {
      tratar(res, [&] {
        // A missing format counts as json; only a different one is refused.
        if (req.has_param("format") && req.get_param_value("format") != "json")
          throw ErroPedido(400, "Só o formato json é servido aqui.");
        return metar_local(req.get_param_value("ids"), relogio.agora());
      });
    });
    http.Get("/api/acars/eu", com_chave([&c](auto p, const Request&) { return c.perfil(p); }));
    http.Get("/api/aeroportos", com_chave([&c](auto, const Request&) { return c.aeroportos(); }));
    http.Post("/api/acars/simbrief", com_chave([&c](auto p, const Request& req) {
                return c.salvar_simbrief(p, ler_corpo(req));
              }));
    http.Get("/api/acars/voos",
             com_chave([&c](auto p, const Request&) { return c.voos_do_dia(p); }));
    http.Post("/api/acars/reservas/lote", com_chave([&c](auto p, const Request& req) {
                return c.reservar_lote(p, ler_corpo(req));
              }));
    // The pattern takes exactly one path segment and passes it on as text, so checking that it is
    // a valid id is left to the called method.
    http.Delete(R"(/api/acars/reservas/([^/]+))", com_chave([&c](auto p, const Request& req) {
                  return c.cancelar_reserva(p, req.matches[1].str());
                }));
    http.Get("/api/conexoes", com_chave([&c](auto p, const Request& req) {
               // Stops at the first missing parameter in this order. One that is present but empty
               // passes and is left to conexoes.
               for (const char* k : {"origem", "destino", "data"})
                 if (!req.has_param(k))
                   throw ErroPedido(400, std::string("Parâmetro ausente: ") + k + ".");
               return c.conexoes(p, req.get_param_value("origem"), req.get_param_value("destino"),
                                 req.get_param_value("data"));
             }));
    http.Get(R"(/api/acars/briefing/([^/]+))", com_chave([&c](auto p, const Request& req) {
               return c.briefing(p, req.matches[1].str());
             }));
    http.Post("/api/acars/iniciar", com_chave([&c](auto p, const Request& req) {
                return c.iniciar_voo(p, ler_corpo(req));
              }));
    http.Post(R"(/api/acars/([^/]+)/posicao)", com_chave([&c](auto p, const Request& req) {
                return c.posicao(p, req.matches[1].str(), ler_corpo(req));
              }));
    http.Post(R"(/api/acars/([^/]+)/finalizar)", com_chave([&c](auto p, const Request& req) {
                return c.finalizar(p, req.matches[1].str(), ler_corpo(req));
              }));
    http.Post(R"(/api/acars/([^/]+)/cancelar)", com_chave([&c](auto p, const Request& req) {
                return c.cancelar_voo(p, req.matches[1].str());
              }));
    http.Get("/api/acars/historico",
             com_chave([&c](auto p, const Request&) { return c.historico(p); }));
    http.Get(R"(/api/acars/historico/([^/]+))", com_chave([&c](auto p, const Request& req) {
               return c.detalhe(p, req.matches[1].str());
             }));
    http.Get("/api/acars/estatisticas",
             com_chave([&c](auto p, const Request&) { return c.estatisticas(p); }));

    // Unknown paths and failures of the HTTP layer itself still answer JSON.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
          // A body means that tratar has already answered, for instance with the 404 of a missing
          // reservation; that text must not be replaced by the general one.
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          const std::string msg =
              res.status == 404 ? "Caminho desconhecido: " + req.method + " " + limpo(req.path)
                                : "Pedido recusado (HTTP " + std::to_string(res.status) + ").";
          responder_json(res, res.status, Json{{"erro", msg}});
          return httplib::Server::HandlerResponse::Handled;
        }));
    // Reached by what escapes tratar, such as a thrown object not derived from std::exception.
    http.set_exception_handler([this](const Request&, Response& res, std::exception_ptr) {
      registrar("erro interno fora de um tratador");
      responder_json(res, 500, Json{{"erro", "Erro interno do site local."}});
    });
    // Only method, path and status are written, so keys in headers and passwords in bodies stay
    // out of the log.
    http.set_logger([this](const Request& req, const Response& res) {
      registrar(limpo(req.method) + " " + limpo(req.path) + " " + std::to_string(res.status));
    });
    http.set_payload_max_length(CORPO_MAX);
  }
};

ServidorLocal::ServidorLocal(const OpcoesServidor& opcoes) : impl_(std::make_unique<Impl>(opcoes)) {
  impl_->rotas();
}

ServidorLocal::~ServidorLocal() {
  parar();
}

Companhia& ServidorLocal::companhia() {
  return impl_->companhia;
}

int ServidorLocal::iniciar(int porta) {
  // The thread stays joinable until parar joins it, so a second start is refused while running but
  // allowed after a stop.
  if (impl_->servindo.joinable()) throw std::logic_error("servidor já iniciado");
  if (porta < 0 || porta > 65535) throw std::runtime_error("porta inválida");
  // Binding happens on the caller's thread, so a port in use reaches the caller as an exception
  // instead of failing unseen on the listening thread.
  int p = porta;
  if (porta == 0) {
    p = impl_->http.bind_to_any_port("127.0.0.1");
    if (p <= 0) throw std::runtime_error("não consegui abrir uma porta livre em 127.0.0.1");
  } else if (!impl_->http.bind_to_port("127.0.0.1", porta)) {
    throw std::runtime_error("não consegui abrir a porta " + std::to_string(porta) +
                             " em 127.0.0.1 (em uso?)");
  }
  impl_->porta = p;
  // Cleared for a restart: a value left from an earlier run would end the wait below before the
  // loop is running.
  impl_->encerrou = false;
  impl_->servindo = std::thread([this] {
    impl_->http.listen_after_bind();
    impl_->encerrou = true;
  });
  // stop() before the loop is running would be lost, so wait until it runs.
  while (!impl_->http.is_running() && !impl_->encerrou)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return p;
}

void ServidorLocal::parar() {
  // Does nothing before iniciar or on a second call, which lets the destructor call it in every
  // state.
  if (!impl_ || !impl_->servindo.joinable()) return;
  impl_->http.stop();
  impl_->servindo.join();
}

int ServidorLocal::porta() const {
  // 0 until iniciar has bound a port; after parar it still gives the last one, and so does url().
  return impl_->porta;
}

std::string ServidorLocal::url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->porta);
}

}  // namespace darevuze::site_local
