/*
 * Tells at start whether the previous run was cut short, and writes a report when the present one
 * crashes. Installation copies the folder, the version and the log's path into fixed globals and
 * only then sets the handlers, which build the report from those globals with plain loops. The two
 * halves meet in the report's name, "falha-" and a UTC stamp: the functions that list, prune and
 * date reports rely on it.
 */
#include "base/falhas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "base/disco.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>
#else
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

namespace darevuze {

namespace fs = std::filesystem;

// A marker already there means the earlier run never reached encerrar_limpo. Its existence and
// time must be read before gravar_atomico replaces it with this run's own.
MarcaExecucao::MarcaExecucao(fs::path arquivo) : arquivo_(std::move(arquivo)) {
  std::error_code ec;
  caiu_ = fs::exists(arquivo_, ec);
  if (caiu_) inicio_anterior_ = fs::last_write_time(arquivo_, ec);
  try {
    gravar_atomico(arquivo_, "em execução\n");
  } catch (...) {
    // Without the marker the next start only misses the box; the run goes on.
  }
}

bool MarcaExecucao::anterior_deixou_relatorio(const fs::path& pasta_falhas) const {
  if (!caiu_) return false;
  const auto r = relatorios_falha(pasta_falhas);
  std::error_code ec;
  // The newest report belongs to the previous run if it is no older than that run's marker: marker
  // at 10:00 and report at 10:42 give true, a report from the day before gives false. A report
  // whose time cannot be read counts as none.
  return !r.empty() && fs::last_write_time(r.back(), ec) >= inicio_anterior_ && !ec;
}

void MarcaExecucao::encerrar_limpo() noexcept {
  std::error_code ec;
  // For an orderly end alone: with the marker gone, the next start finds no crash.
  fs::remove(arquivo_, ec);
}

std::vector<fs::path> relatorios_falha(const fs::path& pasta) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (nome.rfind("falha-", 0) == 0 && it->path().extension() == ".txt") r.push_back(it->path());
  }
  // The stamp runs from year to second, so name order is time order: oldest first, newest at the
  // back, as the callers expect.
  std::sort(r.begin(), r.end());
  return r;
}

void apagar_falhas_antigas(const fs::path& pasta, std::size_t manter) {
  const auto todos = relatorios_falha(pasta);
  std::error_code ec;
  // Written as a sum because size() - manter would wrap round with fewer reports than manter. With
  // 7 reports and manter 5, indexes 0 and 1 go.
  for (std::size_t i = 0; i + manter < todos.size(); ++i) {
    fs::remove(todos[i], ec);
    fs::path dmp = todos[i];
    // The minidump shares its report's stamp; where there is none, the removal does nothing.
    fs::remove(dmp.replace_extension(".dmp"), ec);
  }
}

namespace {

// Everything the handler needs, prepared at installation: it allocates nothing.
constexpr std::size_t CAMINHO_MAX = 1024;
#ifdef _WIN32
wchar_t g_pasta[CAMINHO_MAX];
wchar_t g_registro[CAMINHO_MAX];
#else
char g_pasta[CAMINHO_MAX];
char g_registro[CAMINHO_MAX];
#endif
char g_versao[64];
// The tail of the session log the report carries.
constexpr std::size_t CAUDA = 4096;
char g_cauda[CAUDA + 1];

// Plain arithmetic, safe in a signal handler: the civil date of a day count
// since 1970-01-01 (H. Hinnant's algorithm).
void data_civil(std::int64_t dias, int& a, int& m, int& d) {
  // Counts from 0000-03-01 instead, in eras of 400 years (146097 days). Years that begin in March
  // have the leap day last, so it shifts no month. Day 0 becomes 719468: era 4, day 135080 of it,
  // year 369, day 306 of that year.
  dias += 719468;
  const std::int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(dias - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from 0 for March, so day 306 gives 10, January, and the day comes out as 1.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a March year but open the next civil one: 369 + 1600 + 1 is 1970.
  a = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// "AAAA-MM-DD-HHMMSS" of a UTC second count, into `s` (18 bytes with the end).
void carimbo(std::int64_t seg, char* s) {
  int a, m, d;
  data_civil(seg / 86400, a, m, d);
  const int h = static_cast<int>(seg % 86400 / 3600), mi = static_cast<int>(seg % 3600 / 60),
            se = static_cast<int>(seg % 60);
  // One entry per character, with -1 standing for a dash: second 86399 gives "1970-01-01-235959".
  const int v[] = {a / 1000, a / 100 % 10, a / 10 % 10, a % 10,  -1,     m / 10,
                   m % 10,   -1,           d / 10,      d % 10,  -1,     h / 10,
                   h % 10,   mi / 10,      mi % 10,     se / 10, se % 10};
  for (std::size_t i = 0; i < std::size(v); ++i)
    s[i] = v[i] < 0 ? '-' : static_cast<char>('0' + v[i]);
  s[std::size(v)] = '\0';
}

// Hexadecimal of `v` with "0x", into `s` (19 bytes).
void hexa(std::uintptr_t v, char* s) {
  s[0] = '0';
  s[1] = 'x';
  // From the highest four bits down, always 16 digits: 42 ends in "2a" after 14 zeros.
  for (int i = 0; i < 16; ++i) s[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 15];
  s[18] = '\0';
}

void decimal(long v, char* s) {
  char t[24];
  int n = 0;
  const bool neg = v < 0;
  // Negating as unsigned also holds for the lowest long, whose positive does not fit a long.
  unsigned long u = neg ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  // The digits come out last first and are turned round below; the do loop lets 0 print as "0".
  do {
    t[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  int k = 0;
  if (neg) s[k++] = '-';
  while (n) s[k++] = t[--n];
  s[k] = '\0';
}

template <typename C>
void copiar(C* destino, const C* origem, std::size_t max) {
  // Text too long is cut at max - 1 characters, so the terminator always fits; max must be at
  // least 1.
  std::size_t i = 0;
  for (; i + 1 < max && origem[i]; ++i) destino[i] = origem[i];
  destino[i] = 0;
}

template <typename C>
std::size_t comprimento(const C* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// From the first whole line of what was read: a line cut in half says nothing.
const char* linhas_inteiras(const char* buf, std::size_t n, bool desde_inicio) {
  if (desde_inicio) return buf;
  for (std::size_t i = 0; i < n; ++i)
    if (buf[i] == '\n') return buf + i + 1;
  // Without a line break this points at the terminator the caller wrote, so nothing is printed.
  return buf + n;
}

#ifdef _WIN32

void escrever(HANDLE h, const char* s) {
  DWORD n = 0;
  ::WriteFile(h, s, static_cast<DWORD>(comprimento(s)), &n, nullptr);
}

void escrever_cauda(HANDLE saida) {
  // Sharing every kind of access lets this open succeed while the log is still held open for
  // writing.
  const HANDLE h = ::CreateFileW(g_registro, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER tam{};
  ::GetFileSizeEx(h, &tam);
  const bool inicio = tam.QuadPart <= static_cast<LONGLONG>(CAUDA);
  LARGE_INTEGER pos{};
  // A log of 10000 bytes is read from byte 5904 on.
  pos.QuadPart = inicio ? 0 : tam.QuadPart - static_cast<LONGLONG>(CAUDA);
  ::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
  DWORD n = 0;
  ::ReadFile(h, g_cauda, CAUDA, &n, nullptr);
  ::CloseHandle(h);
  g_cauda[n] = '\0';
  escrever(saida, linhas_inteiras(g_cauda, n, inicio));
}

// The folder fills at most 1023 characters; separator, name, stamp, extension and terminator take
// 29 more, within the 64 spare. A longer name or extension must keep to that room.
HANDLE criar(const wchar_t* nome, const char* carimbo_, const wchar_t* extensao) {
  wchar_t caminho[CAMINHO_MAX + 64];
  std::size_t k = 0;
  for (const wchar_t* p = g_pasta; *p && k < CAMINHO_MAX; ++p) caminho[k++] = *p;
  caminho[k++] = L'\\';
  for (const wchar_t* p = nome; *p; ++p) caminho[k++] = *p;
  for (const char* p = carimbo_; *p; ++p) caminho[k++] = static_cast<wchar_t>(*p);
  for (const wchar_t* p = extensao; *p; ++p) caminho[k++] = *p;
  caminho[k] = L'\0';
  return ::CreateFileW(caminho, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

LONG WINAPI ao_falhar(EXCEPTION_POINTERS* ep) {
  static volatile LONG uma_vez = 0;
  // The exchange returns the former value, so only the first caller sees 0 and writes a report.
  if (::InterlockedExchange(&uma_vez, 1) != 0) return EXCEPTION_EXECUTE_HANDLER;
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const std::int64_t cem_ns =
      (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  char c[20];
  // From 100 ns units since 1601 to seconds since 1970.
  carimbo(cem_ns / 10000000 - 11644473600LL, c);

  // The dump goes first, so that the text can say whether it was written.
  const HANDLE dmp = criar(L"falha-", c, L".dmp");
  bool dump_ok = false;
  if (dmp != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION mei{};
    mei.ThreadId = ::GetCurrentThreadId();
    mei.ExceptionPointers = ep;
    mei.ClientPointers = FALSE;
    dump_ok = ::MiniDumpWriteDump(
        ::GetCurrentProcess(), ::GetCurrentProcessId(), dmp,
        static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithIndirectlyReferencedMemory),
        &mei, nullptr, nullptr);
    ::CloseHandle(dmp);
  }

  const HANDLE txt = criar(L"falha-", c, L".txt");
  if (txt != INVALID_HANDLE_VALUE) {
    char h[20];
    escrever(txt, "Darevuze ");
    escrever(txt, g_versao);
    escrever(txt, " (Windows) parou por uma falha.\r\nHora (UTC): ");
    escrever(txt, c);
    escrever(txt, "\r\nExceção: ");
    hexa(ep->ExceptionRecord->ExceptionCode, h);
    escrever(txt, h + 10);  // 32 bits: the last 8 digits
    escrever(txt, "\r\nEndereço: ");
    const auto endereco = reinterpret_cast<std::uintptr_t>(ep->ExceptionRecord->ExceptionAddress);
    hexa(endereco, h);
    escrever(txt, h);
    HMODULE mod = nullptr;
    wchar_t nome_w[MAX_PATH];
    if (::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(ep->ExceptionRecord->ExceptionAddress), &mod) &&
        ::GetModuleFileNameW(mod, nome_w, MAX_PATH)) {
      // One UTF-16 unit takes at most three bytes in UTF-8.
      char nome[MAX_PATH * 3];
      const int n =
          ::WideCharToMultiByte(CP_UTF8, 0, nome_w, -1, nome, sizeof nome, nullptr, nullptr);
      if (n > 0) {
        escrever(txt, "\r\nMódulo: ");
        escrever(txt, nome);
        // A module's handle is its load address, so this offset stays the same wherever the module
        // is loaded: 0x7ff600001234 in a module at 0x7ff600000000 gives 0x1234.
        hexa(endereco - reinterpret_cast<std::uintptr_t>(mod), h);
        escrever(txt, " + ");
        escrever(txt, h);
      }
    } else {
      escrever(txt, "\r\nMódulo: desconhecido");
    }
    escrever(txt, dump_ok ? "\r\nMinidump: falha-" : "\r\nMinidump: não foi gravado (falha-");
    escrever(txt, c);
    escrever(txt, dump_ok ? ".dmp" : ".dmp)");
    escrever(txt, "\r\n\r\nÚltimas linhas do registro:\r\n");
    escrever_cauda(txt);
    ::CloseHandle(txt);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

// An uncaught C++ exception reaches the same report.
[[noreturn]] void ao_terminar() {
  ::RaiseException(0xE0000001u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  // Keeps the noreturn promise should RaiseException come back.
  std::abort();
}

#else

void escrever(int fd, const char* s) {
  std::size_t n = comprimento(s);
  while (n > 0) {
    // write may take only part of the text, so the loop goes on from where it stopped; an error
    // drops the rest.
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

void escrever_cauda(int saida) {
  const int fd = ::open(g_registro, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const off_t tam = ::lseek(fd, 0, SEEK_END);
  const bool inicio = tam <= static_cast<off_t>(CAUDA);
  ::lseek(fd, inicio ? 0 : tam - static_cast<off_t>(CAUDA), SEEK_SET);
  ssize_t n = ::read(fd, g_cauda, CAUDA);
  ::close(fd);
  // A failed read becomes an empty tail, and the index below stays in range.
  if (n < 0) n = 0;
  g_cauda[n] = '\0';
  escrever(saida, linhas_inteiras(g_cauda, static_cast<std::size_t>(n), inicio));
}

const char* nome_sinal(int s) {
  switch (s) {
    case SIGSEGV:
      return "SIGSEGV (acesso inválido à memória)";
    case SIGBUS:
      return "SIGBUS (erro de barramento)";
    case SIGFPE:
      return "SIGFPE (erro aritmético)";
    case SIGILL:
      return "SIGILL (instrução inválida)";
    case SIGABRT:
      return "SIGABRT (abortado)";
    default:
      return "outro";
  }
}

// SIGABRT also brings in uncaught C++ exceptions, since std::terminate aborts by default. A signal
// added here needs its name in nome_sinal, or the report says "outro".
constexpr int SINAIS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room to run on when the crash is a stack overflow.
alignas(16) char g_pilha_sinal[64 * 1024];

void ao_sinal(int sinal, siginfo_t* info, void*) {
  static volatile sig_atomic_t uma_vez = 0;
  if (!uma_vez) {
    // Another signal that arrives during the report finds this set and goes straight to the
    // default ending.
    uma_vez = 1;
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME, &agora);
    char c[20];
    carimbo(agora.tv_sec, c);
    char caminho[CAMINHO_MAX + 64];
    copiar(caminho, g_pasta, CAMINHO_MAX);
    std::size_t k = comprimento(caminho);
    for (const char* p = "/falha-"; *p; ++p) caminho[k++] = *p;
    for (const char* p = c; *p; ++p) caminho[k++] = *p;
    for (const char* p = ".txt"; *p; ++p) caminho[k++] = *p;
    caminho[k] = '\0';
    const int fd = ::open(caminho, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      char n[24], h[20];
      escrever(fd, "Darevuze ");
      escrever(fd, g_versao);
      escrever(fd, " (Linux) parou por uma falha.\nHora (UTC): ");
      escrever(fd, c);
      escrever(fd, "\nSinal: ");
      decimal(sinal, n);
      escrever(fd, n);
      escrever(fd, " ");
      escrever(fd, nome_sinal(sinal));
      escrever(fd, "\nEndereço: ");
      hexa(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), h);
      escrever(fd, h);
      escrever(fd, "\n\nPilha:\n");
      void* quadros[64];
      // backtrace_symbols_fd writes straight to the descriptor, where backtrace_symbols would
      // allocate memory.
      const int q = ::backtrace(quadros, 64);
      ::backtrace_symbols_fd(quadros, q, fd);
      escrever(fd, "\nÚltimas linhas do registro:\n");
      escrever_cauda(fd);
      ::fsync(fd);
      ::close(fd);
    }
  }
  // Ends as it would have without this handler (a core dump where enabled).
  struct sigaction padrao {};
  // A signal is blocked while its handler runs: the one raised below waits, and its default action
  // ends the process when this handler returns.
  padrao.sa_handler = SIG_DFL;
  sigemptyset(&padrao.sa_mask);
  ::sigaction(sinal, &padrao, nullptr);
  ::raise(sinal);
}

#endif

}  // namespace

void instalar_relatorio_falhas(const fs::path& pasta, const std::string& versao,
                               const fs::path& registro) {
  std::error_code ec;
  fs::create_directories(pasta, ec);
  // The globals are filled before any handler is set, as a crash may come right after. Paths are
  // kept as given: a relative one is resolved against the folder current at the crash.
  copiar(g_versao, versao.c_str(), sizeof g_versao);
  copiar(g_pasta, pasta.c_str(), CAMINHO_MAX);
  copiar(g_registro, registro.c_str(), CAMINHO_MAX);
#ifdef _WIN32
  // dbghelp is loaded now, not while the process is falling apart.
  ::LoadLibraryW(L"dbghelp.dll");
  ::SetUnhandledExceptionFilter(ao_falhar);
  std::set_terminate(ao_terminar);
#else
  // backtrace() loads what it needs on its first call: not inside the handler.
  void* um[1];
  ::backtrace(um, 1);
  // An overflowed stack has no room for a handler, hence this separate one. sigaltstack serves
  // only the thread that calls it.
  stack_t pilha{};
  pilha.ss_sp = g_pilha_sinal;
  pilha.ss_size = sizeof g_pilha_sinal;
  ::sigaltstack(&pilha, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = ao_sinal;
  // SA_ONSTACK moves the handler to the stack set above. SA_RESETHAND restores the default on
  // entry, so the same fault inside the handler ends the process instead of entering it again.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : SINAIS) ::sigaction(s, &sa, nullptr);
#endif
}

// The sanitizers would stop a null write themselves, with a report of their
// own: the crash the handler must see is the plain one.
#if defined(__GNUC__)
__attribute__((no_sanitize("undefined", "address")))
#endif
void provocar_falha() {
  // Without volatile the compiler could drop the write, which is undefined behaviour.
  volatile int* nulo = nullptr;
  *nulo = 42;
  // Reached only if the write did not stop the process; the abort then does.
  std::abort();
}

}  // namespace darevuze
