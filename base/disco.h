#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace darevuze {

// The temporary siblings of `destino` there now: where new versions are being
// written before they replace it, or leftovers of writes a crash interrupted.
// Each write has its own ("{name}.{unique}.tmp"), so that two writers of one
// file never share one. Any thread.
std::vector<std::filesystem::path> temporarios(const std::filesystem::path& destino);

// A failure of gravar_atomico: what() names the step and the file; `motivo` is
// the reason alone ("disco cheio (No space left on device)"), for the pilot.
struct ErroDisco : std::runtime_error {
  ErroDisco(const std::string& mensagem, std::string motivo_)
      : std::runtime_error(mensagem), motivo(std::move(motivo_)) {}
  std::string motivo;
};

// Who may read the file written.
enum class Acesso {
  comum,       // as the user's defaults say
  so_usuario,  // the user alone, from the instant the file exists (secrets)
};

// The one writer of every file the program keeps. Replaces `destino` by `texto`
// so that a crash or a power cut at any instant leaves either the old complete
// file or the new one: writes a temporary sibling of its own, created afresh
// (never opening a file or following a link that is already there), flushes it
// to the disk, renames it over `destino` in one step and, on POSIX, flushes the
// folder so the rename itself survives. Several writers of one file may run at
// once: each replaces it whole.
// Creates a missing parent folder. Throws std::runtime_error with a Portuguese
// message (ErroDisco); the old file is then untouched. Any thread.
void gravar_atomico(const std::filesystem::path& destino, std::string_view texto,
                    Acesso acesso = Acesso::comum);

}  // namespace darevuze

namespace darevuze {

// Asked by gravar_atomico once the new content is on the disk, right before the
// replacement: returns the caller's lock, held, to go on (the replacement is
// made under it), or one not held to give up (the temporary goes, the old file
// stays, nothing is thrown). A file whose owner may withdraw it meanwhile (the
// resume file of a flight that ended) is thus flushed outside the owner's lock,
// and the owner, once it holds the lock, knows that no replacement follows.
using AntesDeSubstituir = std::function<std::unique_lock<std::mutex>()>;
void gravar_atomico(const std::filesystem::path& destino, std::string_view texto, Acesso acesso,
                    const AntesDeSubstituir& antes);

// The whole of `arquivo`; nullopt when it does not exist. Throws
// std::runtime_error with a Portuguese reason when it exists but cannot be
// opened or read (no permission, an I/O error): unreadable is not damaged. Any thread.
std::optional<std::string> ler_arquivo_inteiro(const std::filesystem::path& arquivo);

}  // namespace darevuze
