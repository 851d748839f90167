/*
 * Finds out why no simulator can be reached, by picking the known executables out of the process
 * list and setting their elevation against this program's own. por_que_sem_simulador works only
 * through the Processos interface, and processos_sistema picks the implementation when the program
 * is built. Elevation stays an optional throughout, so a query that fails for reasons other than
 * denied access remains unknown instead of turning into a no.
 */
#include "sources/processos_sim.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/caminho.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>
#endif

namespace darevuze::fontes {

bool executavel_do_simulador(std::string_view nome) {
  return std::any_of(EXECUTAVEIS_SIM.begin(), EXECUTAVEIS_SIM.end(), [&](std::string_view e) {
    // The lengths must match first: std::equal reads e.size() characters from `nome`, and would
    // run past the end of a shorter one.
    return e.size() == nome.size() &&
           std::equal(e.begin(), e.end(), nome.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  });
}

SemSimulador por_que_sem_simulador(Processos& p) {
  const auto sims = p.simuladores();
  if (sims.empty()) return SemSimulador::nao_roda;
  const auto eu = p.eu_elevado();
  // Unknown on either side says nothing: no advice on a guess.
  if (eu && !*eu)
    for (const auto& s : sims)
      if (s.elevado && *s.elevado) return SemSimulador::administrador;
  // Also the answer when this program is itself elevated, whatever the simulators are.
  return SemSimulador::outro;
}

namespace {

#ifdef _WIN32

std::optional<bool> elevacao(HANDLE processo) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(processo, TOKEN_QUERY, &token)) {
    // A process of a higher integrity level keeps its token from us: elevated.
    if (::GetLastError() == ERROR_ACCESS_DENIED) return true;
    return std::nullopt;
  }
  TOKEN_ELEVATION e{};
  DWORD n = 0;
  const bool ok = ::GetTokenInformation(token, TokenElevation, &e, sizeof e, &n);
  ::CloseHandle(token);
  if (!ok) return std::nullopt;
  return e.TokenIsElevated != 0;
}

class ProcessosWindows final : public Processos {
 public:
  std::vector<ProcessoSim> simuladores() override {
    std::vector<ProcessoSim> r;
    const HANDLE foto = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // The empty list makes por_que_sem_simulador answer nao_roda.
    if (foto == INVALID_HANDLE_VALUE) return r;
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless dwSize is set beforehand.
    e.dwSize = sizeof e;
    for (BOOL ok = ::Process32FirstW(foto, &e); ok; ok = ::Process32NextW(foto, &e)) {
      const std::string nome = utf8(std::filesystem::path(e.szExeFile));
      if (!executavel_do_simulador(nome)) continue;
      ProcessoSim s{nome, std::nullopt};
      if (const HANDLE h =
              ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID)) {
        s.elevado = elevacao(h);
        ::CloseHandle(h);
      } else if (::GetLastError() == ERROR_ACCESS_DENIED) {
        s.elevado = true;
      }
      // Kept even with elevation unknown, so the simulator still counts as running.
      r.push_back(std::move(s));
    }
    ::CloseHandle(foto);
    return r;
  }
  // GetCurrentProcess gives a pseudo handle, which needs no closing.
  std::optional<bool> eu_elevado() override { return elevacao(::GetCurrentProcess()); }
};

#else

class ProcessosNenhum final : public Processos {
 public:
  std::vector<ProcessoSim> simuladores() override { return {}; }
  std::optional<bool> eu_elevado() override { return false; }
};

#endif

}  // namespace

std::shared_ptr<Processos> processos_sistema() {
#ifdef _WIN32
  return std::make_shared<ProcessosWindows>();
#else
  return std::make_shared<ProcessosNenhum>();
#endif
}

}  // namespace darevuze::fontes
