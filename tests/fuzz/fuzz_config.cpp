// The configuration reader over files it did not write: the configuration
// file, the predecessor's one and the key file, the three parts of the input
// split at the first two NUL bytes (a missing part leaves its file absent).
// Reading never fails, the address always comes out usable, what is read,
// written and read again is the same configuration less the key (which never
// stays in the file), and a key record read back is the one written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "site/arquivo_chave.h"
#include "site/config.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/fuzz/apoio_fuzz.h"

namespace {

namespace fs = std::filesystem;
using darevuze::Json;
using darevuze::fuzz::exigir;

void por_ou_tirar(const fs::path& arq, const std::vector<std::string_view>& partes, std::size_t i) {
  std::error_code ec;
  fs::remove(arq, ec);
  if (i >= partes.size()) return;
  fs::create_directories(arq.parent_path(), ec);
  std::ofstream f(arq, std::ios::binary | std::ios::trunc);
  f.write(partes[i].data(), static_cast<std::streamsize>(partes[i].size()));
}

// Key order in memory means nothing: the stored key comes back last.
bool mesmas_chaves(const Json& a, const Json& b) {
  if (a.size() != b.size()) return false;
  for (auto it = a.begin(); it != a.end(); ++it) {
    auto outro = b.find(it.key());
    if (outro == b.end() || *outro != it.value()) return false;
  }
  return true;
}

std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  static const darevuze::teste::PastaTemporaria pasta("darevuze-fuzz-config-");
  static const bool pronto = [] {
#ifdef _WIN32
    _putenv_s("APPDATA", pasta.caminho().string().c_str());
#else
    setenv("APPDATA", pasta.caminho().c_str(), 1);
#endif
    return true;
  }();
  (void)pronto;

  const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  std::vector<std::string_view> partes;
  std::size_t ini = 0;
  while (partes.size() < 2) {
    const auto nul = texto.find('\0', ini);
    if (nul == std::string_view::npos) break;
    partes.push_back(texto.substr(ini, nul - ini));
    ini = nul + 1;
  }
  partes.push_back(texto.substr(ini));
  por_ou_tirar(darevuze::site::ARQ_CFG(), partes, 0);
  por_ou_tirar(darevuze::site::ARQ_CFG_ANTERIOR(), partes, 1);
  por_ou_tirar(darevuze::site::ARQ_CHAVE(), partes, 2);

  const Json cfg = darevuze::site::ler_cfg();
  exigir(cfg.is_object(), "configuração lida não é um objeto");
  // Something of a file was taken, beyond the address every reading sets.
  if (cfg.size() > 1) darevuze::fuzz::marcar_aceita();
  const auto url = cfg.find("url");
  exigir(url != cfg.end() && url->is_string(), "configuração sem \"url\" de texto");
  const auto& u = url->get_ref<const std::string&>();
  exigir(u.rfind("http", 0) == 0 && caracteres(u) > 10, "endereço do site inutilizável");

  try {
    darevuze::site::salvar_cfg(cfg);
  } catch (const std::exception&) {
    exigir(false, "a configuração lida não pôde ser gravada");
  }
  const Json relida = darevuze::site::ler_cfg();
  exigir(!relida.contains("chave"), "a chave ficou no arquivo de configuração");
  Json sem_chave = cfg;
  sem_chave.erase("chave");
  exigir(mesmas_chaves(relida, sem_chave), "gravar e ler de novo mudou a configuração");

  if (const auto registro = darevuze::site::ler_arquivo_chave(darevuze::site::ARQ_CHAVE())) {
    try {
      darevuze::site::gravar_arquivo_chave(darevuze::site::ARQ_CHAVE(), *registro);
    } catch (const std::exception&) {
      exigir(false, "o registro da chave lido não pôde ser gravado");
    }
    exigir(darevuze::site::ler_arquivo_chave(darevuze::site::ARQ_CHAVE()) == registro,
           "gravar e ler de novo mudou o registro da chave");
  }
  return 0;
}
