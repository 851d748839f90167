#pragma once

#include <optional>
#include <string>

namespace darevuze {

// What this process has used so far: processor time (user and kernel, all its
// threads) and resident memory. Any thread.
struct CustoProcesso {
  double cpu_s = 0;
  double memoria_bytes = 0;
};

// From GetProcessTimes and GetProcessMemoryInfo on Windows, /proc/self
// elsewhere; nullopt where the system does not tell.
std::optional<CustoProcesso> medir_processo();

// "Darevuze: 0,1 % da CPU, 48 MB": the share of the whole machine's processor
// time (every core, as the Windows Task Manager counts) between two readings
// `segundos` apart, and the memory of the later one in MiB. Below 0,05 % it
// reads "menos de 0,1 %".
std::string texto_custo(const CustoProcesso& antes, const CustoProcesso& depois, double segundos,
                        unsigned nucleos);

}  // namespace darevuze
