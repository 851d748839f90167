/*
 * Reads the configuration into one JSON object and writes it back without the key. Reading first
 * sets a damaged file aside, then takes the current file or, if that gives no object, the
 * predecessor's, and finally checks the key and the address. The helpers report absence as nullopt
 * or a default, so a bad file leads to defaults rather than an error; saving does throw.
 */
#include "site/config.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/caminho.h"
#include "base/disco.h"
#include "base/falha_disco.h"

namespace darevuze::site {

namespace fs = std::filesystem;

namespace {

std::optional<Json> ler_objeto(const fs::path& arq) {
  std::ifstream f(arq, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  // With exceptions turned off, bad syntax comes back as a discarded value, so an empty or
  // truncated file ends as nullopt.
  Json j = Json::parse(texto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Length in characters of UTF-8 text, as the pilot sees it.
std::size_t caracteres(const std::string& s) {
  // Continuation bytes have the form 10xxxxxx and are skipped: "é" is two bytes but counts once.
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

// The type is tested before get_ref, which throws on a value that is not a string.
bool chave_valida(const Json& cfg) {
  auto it = cfg.find("chave");
  return it != cfg.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// A configuration file that reads but is no JSON object: moved aside, so that
// the next save does not replace what the pilot had without a trace.
void guardar_danificado(const fs::path& arq,
                        const std::function<void(const std::string&)>& avisar) {
  std::optional<std::string> texto;
  try {
    texto = ler_arquivo_inteiro(arq);
  } catch (...) {
    return;  // unreadable is not damaged
  }
  if (!texto) return;
  const Json j = Json::parse(*texto, nullptr, false);
  if (!j.is_discarded() && j.is_object()) return;
  std::string carimbo;
  const auto agora = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &agora);
#else
  gmtime_r(&agora, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  std::error_code ec;
  fs::path destino;
  // The first pass builds the plain name, since destino is still empty; a name already taken gets
  // "-2", then "-3", so an earlier damaged copy is not overwritten.
  for (int n = 1; destino.empty() || fs::exists(destino, ec); ++n) {
    std::string nome = utf8(arq.stem()) + ".danificado-" + buf;
    if (n > 1) nome += "-" + std::to_string(n);
    nome += utf8(arq.extension());
    destino = arq.parent_path() / fs::path(std::u8string(nome.begin(), nome.end()));
  }
  // A successful rename clears ec, so an error left by the exists() test is not reported below.
  fs::rename(arq, destino, ec);
  if (!avisar) return;
  if (ec)
    avisar("A configuração " + utf8(arq) + " está danificada e não consegui guardá-la à parte (" +
           motivo_disco(ec.value()) + "); começo com a configuração padrão.");
  else
    avisar("A configuração estava danificada: guardada como " + utf8(destino) +
           "; começo com a configuração padrão.");
}

}  // namespace

Json ler_cfg(const std::function<void(const std::string&)>& avisar) {
  guardar_danificado(ARQ_CFG(), avisar);
  Json cfg = Json::object();
  if (auto j = ler_objeto(ARQ_CFG()))
    cfg = std::move(*j);
  else if (auto a = ler_objeto(ARQ_CFG_ANTERIOR()))
    cfg = std::move(*a);

  // A key left in the file itself wins over the stored one; it moves to the
  // store at the next write.
  if (!chave_valida(cfg)) cfg.erase("chave");
  // Written back even when absent or wrong, so callers can count on a "url" string.
  cfg["url"] = url_conferida(cfg);
  return cfg;
}

void salvar_cfg(const Json& cfg) {
  if (!cfg.is_object()) throw std::invalid_argument("salvar_cfg: configuração não é um objeto");
  // The key is erased from a copy: the caller's object keeps it.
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
