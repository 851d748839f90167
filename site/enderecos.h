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

// Base addresses of the weather service and of the dispatch page (build settings
// DAREVUZE_METAR_URL, DAREVUZE_SIMBRIEF_URL).
extern const std::string_view METAR_EMBUTIDO;
extern const std::string_view SIMBRIEF_URL;

// Lets the environment replace built-in addresses (DAREVUZE_SITE_PADRAO,
// DAREVUZE_METAR_URL). Only test mode and the test programs turn it on: in a
// normal run no variable can send the pilot's password or key elsewhere.
// Any thread; off at start.
void aceitar_enderecos_do_ambiente(bool sim = true);

// DOMINIO_OFICIAL when DOMINIO_ATIVO, else SITE_ATUAL; with the environment
// accepted, DAREVUZE_SITE_PADRAO when set and not empty. Any thread.
std::string SITE_PADRAO();

// METAR_EMBUTIDO; with the environment accepted, DAREVUZE_METAR_URL when set and
// not empty. Any thread.
std::string METAR_URL();

// Fragments of former addresses: with DOMINIO_ATIVO, the host of SITE_ATUAL without
// its first label ("onrender.com"); otherwise empty. Any thread.
const std::vector<std::string>& SITES_ANTIGOS();

}  // namespace darevuze::site
