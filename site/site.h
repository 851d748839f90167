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

// Immutable HTTP JSON client of the airline site; chamar may run on several
// threads at once.
class Site {
 public:
  // Every trailing "/" leaves the address and blanks leave the key. timeout_s
  // bounds the connection and each wait on the reply (not the whole reply).
  // `canal` replaces the network for every call of this client and its copies.
  explicit Site(std::string url, std::string chave = "", double timeout_s = 25.0,
                std::shared_ptr<const Canal> canal = nullptr);

  // Blocks; any thread but the window's. Throws ErroSite: an HTTP error status
  // carries its code; "Sem conexão com o site (...)" when the request never
  // reached the site; other failures carry their own message and no code.
  // `caminho` starts with "/"; values inside it are the caller's to encode.
  Json chamar(std::string_view metodo, std::string_view caminho,
              const std::optional<Json>& corpo = std::nullopt) const;

  const std::string& url() const { return url_; }
  const std::string& chave() const { return chave_; }
  double timeout_s() const { return timeout_s_; }

 private:
  std::string url_;
  std::string chave_;
  double timeout_s_;
  std::shared_ptr<const Canal> canal_;
};

}  // namespace darevuze::site
