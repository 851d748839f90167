#pragma once

#include <functional>
#include <memory>
#include <string>

namespace darevuze::site {

// The platform's credential store, reduced to the program's one entry. Every call
// returns at once; `pronto` runs later on the calling thread's event loop, at most
// once (a hung store never answers), and may also run before the call returns.
// Window thread only. The seam through which tests bring a store that fails,
// hangs or answers late.
class Chaveiro {
 public:
  enum class Estado { ok, ausente, falha };
  struct Resposta {
    Estado estado = Estado::falha;
    std::string valor;  // what ler() found
  };
  using Pronto = std::function<void(Resposta)>;

  virtual ~Chaveiro() = default;
  virtual void ler(Pronto pronto) = 0;
  virtual void gravar(std::string valor, Pronto pronto) = 0;
  // An entry already gone answers ausente.
  virtual void apagar(Pronto pronto) = 0;
};

// Secret Service, Windows Credential Manager or macOS Keychain, through
// QtKeychain. Without a QCoreApplication every job fails at once.
std::shared_ptr<Chaveiro> chaveiro_sistema();

}  // namespace darevuze::site
