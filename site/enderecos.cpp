#include "site/enderecos.h"

#include <cstdlib>

#ifndef DAREVUZE_DOMINIO_OFICIAL
#define DAREVUZE_DOMINIO_OFICIAL "https://www.razuradvirtual.com.br"
#endif
#ifndef DAREVUZE_SITE_ATUAL
#define DAREVUZE_SITE_ATUAL "https://razurad-virtual.onrender.com"
#endif
#ifndef DAREVUZE_DOMINIO_ATIVO
#define DAREVUZE_DOMINIO_ATIVO 1
#endif

namespace darevuze::site {

const std::string_view DOMINIO_OFICIAL = DAREVUZE_DOMINIO_OFICIAL;
const std::string_view SITE_ATUAL = DAREVUZE_SITE_ATUAL;
const bool DOMINIO_ATIVO = DAREVUZE_DOMINIO_ATIVO != 0;

std::string SITE_PADRAO() {
  if (const char* v = std::getenv("DAREVUZE_SITE_PADRAO"); v && *v) return v;
  return std::string(DOMINIO_ATIVO ? DOMINIO_OFICIAL : SITE_ATUAL);
}

namespace {

// "https://razurad-virtual.onrender.com/x" -> "onrender.com".
std::string dominio_sem_primeiro_rotulo(std::string_view url) {
  if (auto p = url.find("://"); p != std::string_view::npos) url.remove_prefix(p + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto p = url.rfind('@'); p != std::string_view::npos) url.remove_prefix(p + 1);
  url = url.substr(0, url.find(':'));
  auto p = url.find('.');
  if (p == std::string_view::npos) return std::string(url);
  return std::string(url.substr(p + 1));
}

}  // namespace

const std::vector<std::string>& SITES_ANTIGOS() {
  static const std::vector<std::string> lista = [] {
    std::vector<std::string> v;
    if (DOMINIO_ATIVO) {
      std::string d = dominio_sem_primeiro_rotulo(SITE_ATUAL);
      if (!d.empty()) v.push_back(std::move(d));
    }
    return v;
  }();
  return lista;
}

}  // namespace darevuze::site
