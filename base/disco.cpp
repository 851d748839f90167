#include "base/disco.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/caminho.h"
#include "base/falha_disco.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace darevuze {

namespace fs = std::filesystem;

namespace {

std::string erro_sistema(int codigo) {
  return motivo_disco(codigo);
}

[[noreturn]] void falhar(const char* o_que, const fs::path& p, const std::string& motivo) {
  throw ErroDisco(std::string(o_que) + " " + utf8(p) + " (" + motivo + ")", motivo);
}

// The platform seam: create, write, flush, close, replace. Every call returns
// false on failure, with the reason in `motivo` (or errno, which the caller
// turns into text, when `motivo` stays empty).
#ifdef _WIN32

std::string motivo_windows(DWORD erro);

// The user's profile folder, where every file of ours lives, already keeps
// other users out through its ACL, which a new file inherits. CreateFileW
// itself, so that a failure is told in Windows' own words: the C runtime's
// _wopen folds every cause into a few errno values, told in English.
int criar(const fs::path& p, Acesso) {
  const HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD erro = ::GetLastError();
    // A name taken: the caller draws another, as it does on EEXIST elsewhere.
    if (erro == ERROR_FILE_EXISTS || erro == ERROR_ALREADY_EXISTS) {
      errno = EEXIST;
      return -1;
    }
    falhar("não consegui criar", p, motivo_windows(erro));
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(h);
    falhar("não consegui criar", p, erro_sistema(errno));
  }
  return fd;
}

bool escrever(int fd, std::string_view texto) {
  while (!texto.empty()) {
    const unsigned parte = static_cast<unsigned>(std::min<std::size_t>(texto.size(), 1u << 30));
    const int n = ::_write(fd, texto.data(), parte);
    if (n <= 0) return false;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// FlushFileBuffers on the file's own handle: its failure is told with the
// Windows error, which _commit would have turned into EBADF for every cause.
bool descarregar(int fd, std::string& motivo) {
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  if (::FlushFileBuffers(h)) return true;
  motivo = motivo_windows(::GetLastError());
  return false;
}
bool fechar(int fd) {
  return ::_close(fd) == 0;
}

// Windows' own description of an error, as UTF-8 (the wide text, never the
// ANSI code page), with its number.
std::string texto_windows(DWORD erro) {
  wchar_t* p = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, erro, 0, reinterpret_cast<wchar_t*>(&p), 0, nullptr);
  std::wstring w(p ? p : L"", n);
  if (p) ::LocalFree(p);
  while (!w.empty() &&
         (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
    w.pop_back();
  const std::string numero = "erro " + std::to_string(erro) + " do Windows";
  if (w.empty()) return numero;
  return utf8(fs::path(w)) + " (" + numero + ")";
}

// The reason of a failed write or replacement, for the pilot's log: ours for
// the errors a pilot can act on, else Windows' own words.
std::string motivo_windows(DWORD erro) {
  switch (erro) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "o arquivo está em uso por outro programa";
    case ERROR_ACCESS_DENIED:
      return "acesso negado: o arquivo está em uso ou protegido";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disco cheio";
    default:
      return texto_windows(erro);
  }
}

// Empty on success, else the reason. A file that another program holds open
// (an antivirus, a backup, an editor reading it) cannot be replaced while it
// is held: the rename is tried again for about a second before it fails.
std::string substituir(const fs::path& de, const fs::path& para) {
  constexpr int TENTATIVAS = 50;
  constexpr DWORD PAUSA_MS = 20;
  for (int i = 1;; ++i) {
    if (::MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    const DWORD erro = ::GetLastError();
    const bool em_uso = erro == ERROR_ACCESS_DENIED || erro == ERROR_SHARING_VIOLATION ||
                        erro == ERROR_LOCK_VIOLATION;
    if (!em_uso || i == TENTATIVAS) return motivo_windows(erro);
    ::Sleep(PAUSA_MS);
  }
}

// NTFS journals the rename: after a power cut the file is the old one or the
// new one, never a mix. It may be the old one, though: MOVEFILE_WRITE_THROUGH
// waits only for a move that copies across volumes, and a rename in one folder
// is not yet on the disk when MoveFileExW returns. Windows has no call that
// flushes a folder for an ordinary user, so nothing more is done here.
void descarregar_pasta(const fs::path&) {}

#else

// O_EXCL creates a fresh file with the mode asked for and never opens a file
// or a link that is already there.
int criar(const fs::path& p, Acesso acesso) {
  const mode_t modo = acesso == Acesso::so_usuario ? 0600 : 0666;
  int fd;
  do {
    fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool escrever(int fd, std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t n = ::write(fd, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool descarregar(int fd, std::string&) {
  return ::fsync(fd) == 0;
}
bool fechar(int fd) {
  return ::close(fd) == 0;
}

std::string substituir(const fs::path& de, const fs::path& para) {
  if (::rename(de.c_str(), para.c_str()) == 0) return {};
  return erro_sistema(errno);
}

// The rename lives in the folder: without this a power cut may bring the old
// file back. Best effort: the new file is in place already, and some file
// systems refuse to flush a folder.
void descarregar_pasta(const fs::path& pasta) {
  const int fd = ::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#endif

}  // namespace

namespace {

// A name no other write uses: this process's random tag and a count. Another
// copy of the program draws another tag.
std::string marca_unica() {
  static const std::uint64_t processo = [] {
    std::random_device r;
    return (std::uint64_t{r()} << 32) ^ r() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  static std::atomic<std::uint64_t> contagem{0};
  char texto[40];
  std::snprintf(texto, sizeof texto, "%016llx-%llu", static_cast<unsigned long long>(processo),
                static_cast<unsigned long long>(++contagem));
  return texto;
}

}  // namespace

std::vector<fs::path> temporarios(const fs::path& destino) {
  const std::string base = utf8(destino.filename()) + ".";
  std::vector<fs::path> achados;
  std::error_code ec;
  const fs::path pasta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string n = utf8(it->path().filename());
    if (n.size() > base.size() + 4 && n.compare(0, base.size(), base) == 0 &&
        n.compare(n.size() - 4, 4, ".tmp") == 0)
      achados.push_back(it->path());
  }
  return achados;
}

void gravar_atomico(const fs::path& destino, std::string_view texto, Acesso acesso) {
  gravar_atomico(destino, texto, acesso, AntesDeSubstituir());
}

void gravar_atomico(const fs::path& destino, std::string_view texto, Acesso acesso,
                    const AntesDeSubstituir& antes) {
  std::error_code ec;
  const fs::path pasta = destino.parent_path();
  if (!pasta.empty() && !fs::is_directory(pasta, ec)) {
    fs::create_directories(pasta, ec);
    if (ec) falhar("não consegui criar a pasta", pasta, ec.message());
  }

  // A name taken (by a leftover, or by something planted there) is never
  // opened: another one is drawn.
  fs::path tmp;
  int fd = -1;
  for (int tentativa = 0; fd < 0 && tentativa < 8; ++tentativa) {
    tmp = destino;
    tmp += "." + marca_unica() + ".tmp";
    if (const int e = falha_injetada(OperacaoDisco::criar, tmp)) {
      errno = e;
      break;
    }
    fd = criar(tmp, acesso);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) falhar("não consegui criar", tmp, erro_sistema(errno));
  std::string motivo;
  // An injected failure stands for the call it precedes, with its errno.
  auto injetada = [&](OperacaoDisco op, std::size_t bytes) {
    const int e = falha_injetada(op, tmp, bytes);
    if (e) errno = e;
    return e == 0;
  };
  bool ok = injetada(OperacaoDisco::escrever, texto.size()) && escrever(fd, texto) &&
            injetada(OperacaoDisco::descarregar, 0) && descarregar(fd, motivo);
  int codigo = errno;
  if (!fechar(fd) && ok) {
    ok = false;
    codigo = errno;
  }
  if (!ok) {
    fs::remove(tmp, ec);
    falhar("não consegui gravar", tmp, motivo.empty() ? erro_sistema(codigo) : motivo);
  }

  std::unique_lock<std::mutex> dono;
  if (antes) {
    dono = antes();
    if (!dono.owns_lock()) {
      fs::remove(tmp, ec);
      return;
    }
  }
  if (const int e = falha_injetada(OperacaoDisco::renomear, destino)) {
    fs::remove(tmp, ec);
    falhar("não consegui substituir", destino, erro_sistema(e));
  }
  if (const std::string motivo = substituir(tmp, destino); !motivo.empty()) {
    fs::remove(tmp, ec);
    falhar("não consegui substituir", destino, motivo);
  }
  descarregar_pasta(pasta);
}

std::optional<std::string> ler_arquivo_inteiro(const fs::path& arquivo) {
  std::error_code ec;
  const auto estado = fs::status(arquivo, ec);
  if (estado.type() == fs::file_type::not_found) return std::nullopt;
  if (const int e = falha_injetada(OperacaoDisco::ler, arquivo))
    falhar("não consegui ler", arquivo, erro_sistema(e));
  errno = 0;
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) {
    const int e = errno;
    if (e == ENOENT) return std::nullopt;
    falhar("não consegui abrir", arquivo, e ? erro_sistema(e) : std::string("erro desconhecido"));
  }
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) falhar("não consegui ler", arquivo, erro_sistema(errno ? errno : EIO));
  return s.str();
}

}  // namespace darevuze
