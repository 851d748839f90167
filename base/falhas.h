#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace darevuze {

// How many crash reports stay in the crash folder; the oldest go first.
inline constexpr std::size_t FALHAS_GUARDADAS = 5;

// The marker of a running program: written at start, removed at a clean exit.
// Found at the next start, it says the last run ended without one (a crash, the
// process killed, the machine switched off). Only the copy that holds the
// pilot folder's lock touches it.
class MarcaExecucao {
 public:
  // Notes whether `arquivo` was there, then writes it afresh. Never throws.
  explicit MarcaExecucao(std::filesystem::path arquivo);
  MarcaExecucao(const MarcaExecucao&) = delete;
  MarcaExecucao& operator=(const MarcaExecucao&) = delete;

  // The last run did not end cleanly.
  bool anterior_caiu() const { return caiu_; }
  // It did not, and left a crash report in `pasta_falhas` (one written since it
  // started); else it was ended from outside, or the machine went off.
  bool anterior_deixou_relatorio(const std::filesystem::path& pasta_falhas) const;
  // Removes the marker: this run ended cleanly (also a session end of the
  // system). Idempotent; any thread.
  void encerrar_limpo() noexcept;

 private:
  std::filesystem::path arquivo_;
  bool caiu_ = false;
  std::filesystem::file_time_type inicio_anterior_{};
};

// The crash reports of `pasta` ("falha-*.txt"), oldest first.
std::vector<std::filesystem::path> relatorios_falha(const std::filesystem::path& pasta);

// Removes all but the newest `manter` reports of `pasta`, each with its
// minidump. Never throws.
void apagar_falhas_antigas(const std::filesystem::path& pasta,
                           std::size_t manter = FALHAS_GUARDADAS);

// The crash seam. Installs the process's last handler of a crash: on Windows an
// unhandled exception (an uncaught C++ exception included) writes a minidump
// "falha-AAAA-MM-DD-HHMMSS.dmp" and a text beside it with the exception's code,
// address and module; elsewhere a fatal signal writes the text with a
// backtrace, using only async-signal-safe calls. Both texts carry `versao` and
// the last lines of the session log `registro` (the time in the name is UTC).
// Then the process ends as it would have. `pasta` is created now. Call once, on
// the window thread, before the window exists.
void instalar_relatorio_falhas(const std::filesystem::path& pasta, const std::string& versao,
                               const std::filesystem::path& registro);

// Crashes the process at once, by writing through a null pointer: what the
// tests of the handler above use.
[[noreturn]] void provocar_falha();

}  // namespace darevuze
