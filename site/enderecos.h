#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace darevuze::site {

// Build settings (CMake cache: DAREVUZE_DOMINIO_OFICIAL, DAREVUZE_SITE_ATUAL,
// DAREVUZE_DOMINIO_ATIVO).
extern const std::string_view DOMINIO_OFICIAL;
extern const std::string_view SITE_ATUAL;
extern const bool DOMINIO_ATIVO;

// DOMINIO_OFICIAL when DOMINIO_ATIVO, else SITE_ATUAL. The environment variable
// DAREVUZE_SITE_PADRAO, when set and not empty, replaces it (local demo and tests).
// Any thread.
std::string SITE_PADRAO();

// Fragments of former addresses: with DOMINIO_ATIVO, the host of SITE_ATUAL without
// its first label ("onrender.com"); otherwise empty. Any thread.
const std::vector<std::string>& SITES_ANTIGOS();

}  // namespace darevuze::site
