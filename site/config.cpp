#include "site/config.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "site/cofre.h"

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

// Temporary sibling, flushed, then renamed over: a crash never leaves half a file.
void gravar_atomico(const fs::path& arq, const std::string& texto) {
  fs::path tmp = arq;
  tmp += ".tmp";
  std::error_code ec;
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    f.flush();
    if (!f) {
      fs::remove(tmp, ec);
      throw std::runtime_error("Não foi possível salvar a configuração em " + arq.string() + ".");
    }
  }
  fs::rename(tmp, arq, ec);
  if (ec) {
    const std::string motivo = ec.message();
    fs::remove(tmp, ec);
    throw std::runtime_error("Não foi possível salvar a configuração (" + motivo + ").");
  }
}

}  // namespace

Json ler_cfg() {
  Json cfg = Json::object();
  if (auto j = ler_objeto(ARQ_CFG()))
    cfg = std::move(*j);
  else if (auto a = ler_objeto(ARQ_CFG_ANTERIOR()))
    cfg = std::move(*a);

  // A key left in the file itself wins; it moves to the store at the next write.
  if (!chave_valida(cfg)) {
    cfg.erase("chave");
    if (auto chave = Cofre::ler()) cfg["chave"] = *chave;
  }
  cfg["url"] = url_conferida(cfg);
  return cfg;
}

void salvar_cfg(const Json& cfg) {
  if (!cfg.is_object()) throw std::invalid_argument("salvar_cfg: configuração não é um objeto");
  std::error_code ec;
  fs::create_directories(PASTA_CFG(), ec);
  if (ec)
    throw std::runtime_error("Não foi possível criar a pasta " + PASTA_CFG().string() + " (" +
                             ec.message() + ").");

  if (chave_valida(cfg))
    Cofre::gravar(cfg.at("chave").get<std::string>());
  else
    Cofre::apagar();

  Json arquivo = cfg;
  arquivo.erase("chave");
  gravar_atomico(ARQ_CFG(), json_texto(arquivo, 1));
}

}  // namespace darevuze::site
