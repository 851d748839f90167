#pragma once

#include "site/enderecos.h"
#include "site/pastas.h"
#include "base/json.h"

namespace darevuze::site {

// The configuration object: ARQ_CFG (else the predecessor's file), the stored key
// from the credential store under "chave" (unless the file held one), and "url"
// checked against SITE_PADRAO / SITES_ANTIGOS. Never fails. Window thread only.
Json ler_cfg();

// Writes cfg without "chave" to ARQ_CFG (atomically) and puts "chave" into the
// credential store, or deletes the stored key when cfg has none.
// Throws std::runtime_error with a Portuguese message when the file cannot be
// written. Window thread only.
void salvar_cfg(const Json& cfg);

}  // namespace darevuze::site
