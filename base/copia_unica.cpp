#include "base/copia_unica.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "base/caminho.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace darevuze {

namespace fs = std::filesystem;

namespace {

std::string nao_consegui(const fs::path& arquivo, const std::string& motivo) {
  return "não consegui travar " + utf8(arquivo) + " (" + motivo + ")";
}

}  // namespace

// The platform seam: open and lock, write the process number, let go, and find
// the other copy's window.
#ifdef _WIN32

namespace {

// The byte locked, far past the process number: a lock on Windows keeps other
// handles from reading the bytes it covers, and the second copy reads the number.
constexpr DWORD BYTE_TRAVADO = 1u << 30;

HANDLE como_handle(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

std::wstring largo(std::string_view s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string erro_windows(DWORD e) {
  return "erro " + std::to_string(e) + " do Windows";
}

DWORD ler_processo(const fs::path& arquivo) {
  const HANDLE h = ::CreateFileW(arquivo.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  char buf[32];
  DWORD lidos = 0;
  const BOOL ok = ::ReadFile(h, buf, sizeof buf, &lidos, nullptr);
  ::CloseHandle(h);
  if (!ok) return 0;
  DWORD pid = 0;
  for (DWORD i = 0; i < lidos && buf[i] >= '0' && buf[i] <= '9'; ++i)
    pid = pid * 10 + static_cast<DWORD>(buf[i] - '0');
  return pid;
}

struct Busca {
  DWORD pid;
  std::wstring titulo;
  HWND achada = nullptr;
};

BOOL CALLBACK olhar_janela(HWND h, LPARAM p) {
  auto& b = *reinterpret_cast<Busca*>(p);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  // The main window: visible (minimised counts), owned by no other window.
  if (pid != b.pid || !::IsWindowVisible(h) || ::GetWindow(h, GW_OWNER)) return TRUE;
  wchar_t texto[512];
  const int n = ::GetWindowTextW(h, texto, 512);
  if (n < 0 ||
      std::wstring_view(texto, static_cast<std::size_t>(n)).substr(0, b.titulo.size()) != b.titulo)
    return TRUE;
  b.achada = h;
  return FALSE;
}

}  // namespace

CopiaUnica CopiaUnica::tomar(const fs::path& arquivo) {
  CopiaUnica c;
  std::error_code ec;
  if (arquivo.has_parent_path()) fs::create_directories(arquivo.parent_path(), ec);
  // Not inherited by the programs this one starts: the lock dies with this process.
  const HANDLE h = ::CreateFileW(arquivo.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    c.motivo_ = nao_consegui(arquivo, erro_windows(::GetLastError()));
    return c;
  }
  OVERLAPPED ov{};
  ov.Offset = BYTE_TRAVADO;
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)
      c.estado_ = Estado::ocupada;
    else
      c.motivo_ = nao_consegui(arquivo, erro_windows(e));
    return c;
  }
  c.arquivo_ = reinterpret_cast<std::intptr_t>(h);
  c.estado_ = Estado::tomada;
  // The number only helps the next copy find this one's window; a failure here costs that alone.
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  DWORD escritos = 0;
  if (::SetFilePointer(h, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && ::SetEndOfFile(h))
    ::WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &escritos, nullptr);
  const std::wstring nome = largo(NOME_MUTEX);
  if (const HANDLE m = ::CreateMutexW(nullptr, FALSE, nome.c_str()))
    c.mutex_ = reinterpret_cast<std::intptr_t>(m);
  return c;
}

void CopiaUnica::_soltar() noexcept {
  if (mutex_ != -1) ::CloseHandle(como_handle(mutex_));
  // Closing the handle ends its lock.
  if (arquivo_ != -1) ::CloseHandle(como_handle(arquivo_));
  mutex_ = arquivo_ = -1;
}

bool trazer_copia_para_frente(const fs::path& arquivo, std::string_view titulo) {
  Busca b{ler_processo(arquivo), largo(titulo)};
  if (b.pid == 0) return false;
  ::EnumWindows(olhar_janela, reinterpret_cast<LPARAM>(&b));
  if (!b.achada) return false;
  if (::IsIconic(b.achada)) ::ShowWindow(b.achada, SW_RESTORE);
  return ::SetForegroundWindow(b.achada) != 0;
}

#else

CopiaUnica CopiaUnica::tomar(const fs::path& arquivo) {
  CopiaUnica c;
  std::error_code ec;
  if (arquivo.has_parent_path()) fs::create_directories(arquivo.parent_path(), ec);
  // Closed on exec: a program this one starts never keeps the lock alive.
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    c.motivo_ = nao_consegui(arquivo, std::generic_category().message(errno));
    return c;
  }
  // flock, not fcntl: its lock belongs to this open file, so a second open in
  // this same process finds it taken as another process would, and closing some
  // other descriptor of the file does not drop it.
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK)
      c.estado_ = Estado::ocupada;
    else
      c.motivo_ = nao_consegui(arquivo, std::generic_category().message(e));
    return c;
  }
  c.arquivo_ = fd;
  c.estado_ = Estado::tomada;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const auto n = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return c;
}

void CopiaUnica::_soltar() noexcept {
  if (arquivo_ != -1) ::close(static_cast<int>(arquivo_));
  arquivo_ = -1;
}

bool trazer_copia_para_frente(const fs::path&, std::string_view) {
  // X11 and Wayland leave raising another program's window to the window manager.
  return false;
}

#endif

CopiaUnica::CopiaUnica(CopiaUnica&& o) noexcept
    : estado_(o.estado_),
      motivo_(std::move(o.motivo_)),
      arquivo_(std::exchange(o.arquivo_, -1)),
      mutex_(std::exchange(o.mutex_, -1)) {}

CopiaUnica& CopiaUnica::operator=(CopiaUnica&& o) noexcept {
  if (this != &o) {
    _soltar();
    estado_ = o.estado_;
    motivo_ = std::move(o.motivo_);
    arquivo_ = std::exchange(o.arquivo_, -1);
    mutex_ = std::exchange(o.mutex_, -1);
  }
  return *this;
}

CopiaUnica::~CopiaUnica() {
  _soltar();
}

}  // namespace darevuze
