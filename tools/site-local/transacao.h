#pragma once

#include "tools/site-local/banco.h"

namespace darevuze::site_local {

// Commits at commit(); rolls back when left without it (an exception went by).
class Transacao {
 public:
  explicit Transacao(Banco& b);
  ~Transacao();
  void commit();

 private:
  Banco& banco_;
  bool feita_ = false;
};

}  // namespace darevuze::site_local
