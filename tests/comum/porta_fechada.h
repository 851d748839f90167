#pragma once

// A loopback port that refuses every connection: a socket bound to it that
// never listens. It stays taken until destroyed, unlike a port just released,
// which another test of a parallel run may take at once.

#include <string>

#include "tests/comum/soquete.h"

namespace darevuze::teste {

class PortaFechada {
 public:
  PortaFechada() : s_(soquete_em_loopback(porta_)) {}
  ~PortaFechada() { fechar_soquete(s_); }
  PortaFechada(const PortaFechada&) = delete;
  PortaFechada& operator=(const PortaFechada&) = delete;

  int porta() const { return porta_; }
  // "127.0.0.1:port", without a scheme.
  std::string endereco() const { return "127.0.0.1:" + std::to_string(porta_); }
  std::string url() const { return "http://" + endereco(); }

 private:
  Rede rede_;
  int porta_ = 0;
  Soquete s_;
};

}  // namespace darevuze::teste
