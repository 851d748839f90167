#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"

namespace darevuze::site {

inline constexpr std::string_view VERSAO = "2.1";

// The one error kind of the site client: a Portuguese message for the pilot and,
// for an HTTP error status, that status.
struct ErroSite : std::runtime_error {
  explicit ErroSite(const std::string& mensagem, std::optional<int> codigo = std::nullopt)
      : std::runtime_error(mensagem), codigo(codigo) {}
  std::optional<int> codigo;
};

class Site;

// Stands in for the network (tests and tools): takes the client (address and
// key), the method, the path and the body, and returns the decoded reply or
// throws ErroSite as chamar would. Called on the caller's thread.
using Canal = std::function<Json(const Site& cliente, std::string_view metodo,
                                 std::string_view caminho, const std::optional<Json>& corpo)>;

struct OpcoesSite {
  // Bounds the connection and each wait on the reply (not the whole reply).
  double timeout_s = 25.0;
  // Replaces the network for every call of the client and its copies.
  std::shared_ptr<const Canal> canal;
  // Tests only: one more root certificate (PEM) that the server's chain may end
  // in, besides the system's. Nothing a pilot's machine reads ever sets it.
  std::string ca_teste_pem;
};

// Immutable HTTP JSON client of the airline site; chamar may run on several
// threads at once.
class Site {
 public:
  // Every trailing "/" leaves the address and blanks leave the key.
  explicit Site(std::string url, std::string chave = "", double timeout_s = 25.0,
                std::shared_ptr<const Canal> canal = nullptr);
  Site(std::string url, std::string chave, OpcoesSite opcoes);

  // The same site and options, without the key (the sign-in).
  Site sem_chave() const;

  // Blocks; any thread but the window's. Throws ErroSite: an HTTP error status
  // carries its code; "Sem conexão com o site (...)" when the request never
  // reached the site, also for an http:// address of another machine, which is
  // never called (motivo_sem_tls); other failures carry their own message and no
  // code. A redirect is not followed: it fails with its code, saying the site moved.
  // `caminho` starts with "/"; values inside it are the caller's to encode.
  Json chamar(std::string_view metodo, std::string_view caminho,
              const std::optional<Json>& corpo = std::nullopt) const;

  const std::string& url() const { return url_; }
  const std::string& chave() const { return chave_; }
  double timeout_s() const { return opcoes_.timeout_s; }

 private:
  std::string url_;
  std::string chave_;
  OpcoesSite opcoes_;
};

}  // namespace darevuze::site
