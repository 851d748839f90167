#pragma once

#include <functional>
#include <string>

#include "base/json.h"
#include "site/enderecos.h"
#include "site/pastas.h"

namespace darevuze::site {

// The configuration object: ARQ_CFG (else the predecessor's file) with "url"
// checked against SITE_PADRAO / SITES_ANTIGOS. "chave" is there only when the file
// itself held a key, which then wins; otherwise the window takes the stored key
// from Cofre::procurar. A file that is there but is no JSON object (damaged)
// is moved aside as "config.danificado-AAAAMMDD-HHMMSS.json" and `avisar` gets
// a line saying where; one that cannot be read is left alone. Never fails.
// Window thread only.
Json ler_cfg(const std::function<void(const std::string&)>& avisar = {});

// Writes cfg without "chave" to ARQ_CFG through the durable writer, creating the
// folder when missing; the window hands "chave" to Cofre::definir. Throws
// std::runtime_error with a Portuguese message, the old file then untouched.
// Window thread only.
void salvar_cfg(const Json& cfg);

}  // namespace darevuze::site
