#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "base/relogio.h"
#include "tools/site-local/companhia.h"

namespace darevuze::site_local {

struct OpcoesServidor {
  std::filesystem::path banco;
  const Relogio* relogio = nullptr;  // the system clock when null
  int iteracoes_senha = ITERACOES_SENHA;
  std::ostream* log = nullptr;  // one line per request; std::cerr when null
};

// The local airline site over HTTP on 127.0.0.1 only. Each request is answered
// with JSON; every refusal and every failure inside a handler becomes a 4xx/5xx
// reply with {"erro": ...}, and the server keeps serving.
class ServidorLocal {
 public:
  explicit ServidorLocal(const OpcoesServidor& opcoes);
  ~ServidorLocal();
  ServidorLocal(const ServidorLocal&) = delete;
  ServidorLocal& operator=(const ServidorLocal&) = delete;

  // Any thread.
  Companhia& companhia();

  // Binds 127.0.0.1:porta (0 picks a free port) and serves on a thread of its
  // own; returns the port. Throws std::runtime_error when it cannot bind.
  int iniciar(int porta);
  // Stops serving and waits for the serving thread. Idempotent. Any thread but a
  // handler's.
  void parar();

  int porta() const;
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace darevuze::site_local
