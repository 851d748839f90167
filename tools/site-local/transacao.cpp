/*
 * Ties a database transaction to an object's lifetime: the constructor opens it and the destructor
 * rolls back unless commit() succeeded.
 */
#include "tools/site-local/transacao.h"

namespace darevuze::site_local {

Transacao::Transacao(Banco& b) : banco_(b) {
  banco_.executar_fixo("BEGIN IMMEDIATE");
}

Transacao::~Transacao() {
  if (!feita_) {
    try {
      banco_.executar_fixo("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transacao::commit() {
  banco_.executar_fixo("COMMIT");
  // Set after COMMIT returns, so a COMMIT that throws still leads to the rollback.
  feita_ = true;
}

}  // namespace darevuze::site_local
