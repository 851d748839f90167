#include "base/disco.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace darevuze {

namespace fs = std::filesystem;

namespace {

std::string texto_caminho(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string erro_sistema(int codigo) { return std::generic_category().message(codigo); }

// The platform seam: open for writing by a path that may hold non-ASCII
// characters, and push the written bytes past the OS cache.
std::FILE* abrir_escrita(const fs::path& p) {
#ifdef _WIN32
  return ::_wfopen(p.c_str(), L"wb");
#else
  return std::fopen(p.c_str(), "wb");
#endif
}

bool descarregar(std::FILE* f) {
#ifdef _WIN32
  return ::_commit(::_fileno(f)) == 0;
#else
  return ::fsync(::fileno(f)) == 0;
#endif
}

}  // namespace

fs::path caminho_temporario(const fs::path& destino) {
  fs::path tmp = destino;
  tmp += ".tmp";
  return tmp;
}

void gravar_atomico(const fs::path& destino, std::string_view texto) {
  std::error_code ec;
  const fs::path pasta = destino.parent_path();
  if (!pasta.empty() && !fs::is_directory(pasta, ec)) {
    fs::create_directories(pasta, ec);
    if (ec)
      throw std::runtime_error("não consegui criar a pasta " + texto_caminho(pasta) + " (" +
                               ec.message() + ")");
  }

  const fs::path tmp = caminho_temporario(destino);
  std::FILE* f = abrir_escrita(tmp);
  if (!f)
    throw std::runtime_error("não consegui abrir " + texto_caminho(tmp) + " (" +
                             erro_sistema(errno) + ")");
  bool ok = std::fwrite(texto.data(), 1, texto.size(), f) == texto.size();
  ok = ok && std::fflush(f) == 0;
  ok = ok && descarregar(f);
  int codigo = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    codigo = errno;
  }
  if (!ok) {
    fs::remove(tmp, ec);
    throw std::runtime_error("não consegui gravar " + texto_caminho(tmp) + " (" +
                             erro_sistema(codigo) + ")");
  }

  fs::rename(tmp, destino, ec);
  if (ec) {
    const std::string motivo = ec.message();
    fs::remove(tmp, ec);
    throw std::runtime_error("não consegui substituir " + texto_caminho(destino) + " (" + motivo +
                             ")");
  }
}

}  // namespace darevuze
