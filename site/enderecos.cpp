/*
 * Supplies the program's service addresses from macros that the build may define beforehand. One
 * process-wide atomic flag decides whether the address getters look at the environment first; they
 * read it on each call, so switching it affects later calls only. The fragments of former
 * addresses are worked out once from the built-in values, whatever the flag says.
 */
#include "site/enderecos.h"

#include <atomic>
#include <cstdlib>

#ifndef DAREVUZE_DOMINIO_OFICIAL
#define DAREVUZE_DOMINIO_OFICIAL "https://www.razuradvirtual.com.br"
#endif
#ifndef DAREVUZE_SITE_ATUAL
#define DAREVUZE_SITE_ATUAL "https://razurad-virtual.onrender.com"
#endif
#ifndef DAREVUZE_METAR_URL
#define DAREVUZE_METAR_URL "https://aviationweather.gov"
#endif
#ifndef DAREVUZE_SIMBRIEF_URL
#define DAREVUZE_SIMBRIEF_URL "https://dispatch.simbrief.com"
#endif
#ifndef DAREVUZE_DOMINIO_ATIVO
#define DAREVUZE_DOMINIO_ATIVO 1
#endif

namespace darevuze::site {

const std::string_view DOMINIO_OFICIAL = DAREVUZE_DOMINIO_OFICIAL;
const std::string_view SITE_ATUAL = DAREVUZE_SITE_ATUAL;
const bool DOMINIO_ATIVO = DAREVUZE_DOMINIO_ATIVO != 0;
const std::string_view METAR_EMBUTIDO = DAREVUZE_METAR_URL;
const std::string_view SIMBRIEF_URL = DAREVUZE_SIMBRIEF_URL;

namespace {

std::atomic<bool> ambiente_aceito{false};

std::string do_ambiente(const char* nome, std::string_view embutido) {
  if (ambiente_aceito.load())
    if (const char* v = std::getenv(nome); v && *v) return v;
  return std::string(embutido);
}

}  // namespace

void aceitar_enderecos_do_ambiente(bool sim) {
  ambiente_aceito.store(sim);
}

std::string SITE_PADRAO() {
  return do_ambiente("DAREVUZE_SITE_PADRAO", DOMINIO_ATIVO ? DOMINIO_OFICIAL : SITE_ATUAL);
}

std::string METAR_URL() {
  return do_ambiente("DAREVUZE_METAR_URL", METAR_EMBUTIDO);
}

namespace {

// "https://razurad-virtual.onrender.com/x" -> "onrender.com".
std::string dominio_sem_primeiro_rotulo(std::string_view url) {
  if (auto p = url.find("://"); p != std::string_view::npos) url.remove_prefix(p + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto p = url.rfind('@'); p != std::string_view::npos) url.remove_prefix(p + 1);
  url = url.substr(0, url.find(':'));
  auto p = url.find('.');
  // A host without a dot, such as "localhost", is returned whole.
  if (p == std::string_view::npos) return std::string(url);
  return std::string(url.substr(p + 1));
}

}  // namespace

const std::vector<std::string>& SITES_ANTIGOS() {
  static const std::vector<std::string> lista = [] {
    std::vector<std::string> v;
    if (DOMINIO_ATIVO) {
      std::string d = dominio_sem_primeiro_rotulo(SITE_ATUAL);
      // An empty fragment would be found in every address, and url_conferida would then replace
      // them all with the default.
      if (!d.empty()) v.push_back(std::move(d));
    }
    return v;
  }();
  return lista;
}

}  // namespace darevuze::site
