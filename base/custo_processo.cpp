/*
 * Reads how much processor time and resident memory the running process has used, and turns two
 * such readings into a line of Portuguese. The processor time is a running total, so a caller
 * keeps an earlier reading and passes it with a later one and the seconds between them. No state
 * is kept between calls.
 */
#include "base/custo_processo.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace darevuze {

std::optional<CustoProcesso> medir_processo() {
  CustoProcesso c;
#ifdef _WIN32
  FILETIME criado, fim, kernel, usuario;
  if (!::GetProcessTimes(::GetCurrentProcess(), &criado, &fim, &kernel, &usuario))
    return std::nullopt;
  // FILETIME splits a count of 100 ns units into two 32-bit halves; 25,000,000 units make 2.5 s.
  auto seg = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                               f.dwLowDateTime) /
           1e7;
  };
  c.cpu_s = seg(kernel) + seg(usuario);
  PROCESS_MEMORY_COUNTERS m{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &m, sizeof m)) return std::nullopt;
  c.memoria_bytes = static_cast<double>(m.WorkingSetSize);
#else
  // Fields 14 and 15 of /proc/self/stat, after the command's closing parenthesis.
  std::ifstream stat("/proc/self/stat");
  std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command may itself hold spaces and parentheses, so the last ')' marks its end; what
  // follows starts at field 3.
  const auto p = s.rfind(')');
  if (p == std::string::npos) return std::nullopt;
  std::istringstream in(s.substr(p + 2));
  std::string campo;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> campo; ++i) {
    if (i == 14) utime = std::stoull(campo);
    if (i == 15) stime = std::stoull(campo);
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (hz <= 0) return std::nullopt;
  c.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(hz);
  std::ifstream status("/proc/self/status");
  bool achou = false;
  for (std::string l; std::getline(status, l);) {
    if (l.rfind("VmRSS:", 0) == 0) {
      // The kernel gives this figure in kB of 1024 bytes; stod skips the blanks before it and
      // stops at the unit.
      c.memoria_bytes = std::stod(l.substr(6)) * 1024;
      achou = true;
      break;
    }
  }
  if (!achou) return std::nullopt;
#endif
  return c;
}

std::string texto_custo(const CustoProcesso& antes, const CustoProcesso& depois, double segundos,
                        unsigned nucleos) {
  // 0.4 s of processor time in 5 s on 8 cores is 0.4 / 40, or 1 %. Zero seconds or cores give 0 %
  // instead of a division by zero.
  const double pct =
      segundos > 0 && nucleos > 0 ? (depois.cpu_s - antes.cpu_s) / (segundos * nucleos) * 100 : 0;
  const long long mb = std::llround(depois.memoria_bytes / (1024.0 * 1024.0));
  const std::string memoria = ", " + std::to_string(mb) + " MB";
  // An idle program on a machine of many cores rounds to nothing: "0,0 %" would
  // read as a figure that does not work.
  if (pct < 0.05) return "Darevuze: menos de 0,1 % da CPU" + memoria;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", pct);
  std::string cpu = buf;
  for (char& ch : cpu)
    if (ch == '.') ch = ',';
  return "Darevuze: " + cpu + " % da CPU" + memoria;
}

}  // namespace darevuze
