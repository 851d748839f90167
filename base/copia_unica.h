#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace darevuze {

// The named mutex the running program holds on Windows: the installer asks for
// it to know whether Darevuze is open.
inline constexpr std::string_view NOME_MUTEX = "Local\\Darevuze";

// One copy of the program per pilot folder: a lock on a file of that folder,
// which the operating system drops when the process ends, however it ends, so a
// crash never locks the pilot out (LockFileEx on Windows, flock elsewhere). The
// file holds the number of the process that has it. On Windows the copy that
// holds it also holds the named mutex NOME_MUTEX for as long as it lives.
//
// The lock belongs to this object's handle: a second object on the same file,
// in this process or another, finds it taken.
class CopiaUnica {
 public:
  enum class Estado {
    tomada,        // this copy is the one
    ocupada,       // another copy holds it
    indisponivel,  // the file could not be opened or locked (see motivo)
  };

  // Takes the lock on `arquivo`, creating its folder and the file. Never throws
  // for what the disk says; any thread.
  static CopiaUnica tomar(const std::filesystem::path& arquivo);

  CopiaUnica(CopiaUnica&& o) noexcept;
  CopiaUnica& operator=(CopiaUnica&& o) noexcept;
  CopiaUnica(const CopiaUnica&) = delete;
  CopiaUnica& operator=(const CopiaUnica&) = delete;
  // Lets the lock (and the mutex) go.
  ~CopiaUnica();

  Estado estado() const { return estado_; }
  // Why it is unavailable, in Portuguese; empty otherwise.
  const std::string& motivo() const { return motivo_; }

 private:
  CopiaUnica() = default;
  void _soltar() noexcept;

  Estado estado_ = Estado::indisponivel;
  std::string motivo_;
  // The lock file's handle (a HANDLE on Windows, a descriptor elsewhere) and,
  // on Windows, the mutex's; -1 when not held.
  std::intptr_t arquivo_ = -1;
  std::intptr_t mutex_ = -1;
};

// Brings to the front the main window of the copy that holds `arquivo`: its
// top-level window, not owned by another, whose title begins with `titulo`
// (UTF-8), restored when minimised. False where the platform lets no program
// do it (everywhere but Windows) or no such window was found. Any thread.
bool trazer_copia_para_frente(const std::filesystem::path& arquivo, std::string_view titulo);

}  // namespace darevuze
