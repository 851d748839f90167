#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace darevuze::fontes {

// The simulator's executables, MSFS 2020's and 2024's, as the process list
// names them (compared without regard to case).
inline constexpr std::array<std::string_view, 2> EXECUTAVEIS_SIM{
    "FlightSimulator.exe",
    "FlightSimulator2024.exe",
};

inline constexpr const char* SIM_ADMINISTRADOR =
    "O simulador está rodando como administrador e o Darevuze não; feche os dois e abra-os do "
    "mesmo jeito.";

// One running simulator: its executable's name and whether it runs elevated
// (as administrator); nullopt where that could not be told.
struct ProcessoSim {
  std::string nome;
  std::optional<bool> elevado;
};

// The process seam: which simulators run, and this program's own elevation.
// Any thread.
class Processos {
 public:
  virtual ~Processos() = default;
  virtual std::vector<ProcessoSim> simuladores() = 0;
  virtual std::optional<bool> eu_elevado() = 0;
};

// The system's processes: the process list and the tokens' elevation on
// Windows; elsewhere no simulator ever runs.
std::shared_ptr<Processos> processos_sistema();

// Why the simulator cannot be reached, as far as the processes tell.
enum class SemSimulador {
  nao_roda,       // no simulator process
  administrador,  // it runs elevated, this program does not
  outro,          // it runs; the reason lies elsewhere (loading, SimConnect off)
};
SemSimulador por_que_sem_simulador(Processos& p);

// True when `nome` is one of EXECUTAVEIS_SIM.
bool executavel_do_simulador(std::string_view nome);

}  // namespace darevuze::fontes
