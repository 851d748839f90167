#include "site/config.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/disco.h"

namespace darevuze::site {

namespace fs = std::filesystem;

namespace {

std::optional<Json> ler_objeto(const fs::path& arq) {
  std::ifstream f(arq, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  Json j = Json::parse(texto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Length in characters of UTF-8 text, as the pilot sees it.
std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string url_conferida(const Json& cfg) {
  std::string url;
  if (auto it = cfg.find("url"); it != cfg.end() && it->is_string()) url = it->get<std::string>();
  for (const auto& antigo : SITES_ANTIGOS())
    if (url.find(antigo) != std::string::npos) return SITE_PADRAO();
  if (url.rfind("http", 0) != 0 || caracteres(url) <= 10) return SITE_PADRAO();
  return url;
}

bool chave_valida(const Json& cfg) {
  auto it = cfg.find("chave");
  return it != cfg.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

Json ler_cfg() {
  Json cfg = Json::object();
  if (auto j = ler_objeto(ARQ_CFG()))
    cfg = std::move(*j);
  else if (auto a = ler_objeto(ARQ_CFG_ANTERIOR()))
    cfg = std::move(*a);

  // A key left in the file itself wins over the stored one; it moves to the
  // store at the next write.
  if (!chave_valida(cfg)) cfg.erase("chave");
  cfg["url"] = url_conferida(cfg);
  return cfg;
}

void salvar_cfg(const Json& cfg) {
  if (!cfg.is_object()) throw std::invalid_argument("salvar_cfg: configuração não é um objeto");
  Json arquivo = cfg;
  arquivo.erase("chave");
  try {
    criar_pasta_cfg();
    gravar_atomico(ARQ_CFG(), json_texto(arquivo, 1), Acesso::so_usuario);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Não foi possível salvar a configuração: ") + e.what() +
                             ".");
  }
}

}  // namespace darevuze::site
