#include "site/arquivo_chave.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "site/pastas.h"

#ifdef _WIN32
// The file lives in the user's own profile folder, whose ACL already keeps others out.
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace darevuze::site {

namespace fs = std::filesystem;

fs::path ARQ_CHAVE() { return PASTA_CFG() / "chave.dat"; }

std::optional<std::string> ler_arquivo_chave(const fs::path& arq) {
  std::error_code ec;
  if (!fs::is_regular_file(arq, ec)) return std::nullopt;
#ifndef _WIN32
  // A file someone opened up is closed again before the key is used.
  const auto perm = fs::status(arq, ec).permissions();
  if (!ec && (perm & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
    fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    ec);
#endif
  std::ifstream f(arq, std::ios::binary);
  if (!f) return std::nullopt;
  std::string chave((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad() || chave.empty()) return std::nullopt;
  return chave;
}

void gravar_arquivo_chave(const fs::path& arq, std::string_view chave) {
  std::error_code ec;
  fs::create_directories(arq.parent_path(), ec);
  fs::path tmp = arq;
  tmp += ".tmp";
#ifdef _WIN32
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(chave.data(), static_cast<std::streamsize>(chave.size()));
    f.flush();
    if (!f) {
      fs::remove(tmp, ec);
      throw std::runtime_error("Não foi possível guardar a chave de acesso.");
    }
  }
#else
  // A leftover from a crash is removed so O_EXCL can create a fresh 0600 file
  // (and never follow a planted link).
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    throw std::runtime_error(std::string("Não foi possível guardar a chave de acesso (") +
                             std::strerror(errno) + ").");
  std::size_t feito = 0;
  bool ok = true;
  while (feito < chave.size()) {
    const ssize_t n = ::write(fd, chave.data() + feito, chave.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    feito += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    throw std::runtime_error("Não foi possível guardar a chave de acesso.");
  }
#endif
  fs::rename(tmp, arq, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error("Não foi possível guardar a chave de acesso.");
  }
}

void apagar_arquivo_chave(const fs::path& arq) {
  std::error_code ec;
  fs::remove(arq, ec);
}

}  // namespace darevuze::site
