#pragma once

#include <filesystem>
#include <string_view>

namespace darevuze {

// `destino` with ".tmp" appended: where a new version is written before it
// replaces the old one.
std::filesystem::path caminho_temporario(const std::filesystem::path& destino);

// Who may read the file written.
enum class Acesso {
  comum,       // as the user's defaults say
  so_usuario,  // the user alone, from the instant the file exists (secrets)
};

// The one writer of every file the program keeps. Replaces `destino` by `texto`
// so that a crash or a power cut at any instant leaves either the old complete
// file or the new one: writes a fresh temporary sibling (never following a link
// planted in its place), flushes it to the disk, renames it over `destino` in
// one step and, on POSIX, flushes the folder so the rename itself survives.
// Creates a missing parent folder. Throws std::runtime_error with a Portuguese
// message; the old file is then untouched. Any thread.
void gravar_atomico(const std::filesystem::path& destino, std::string_view texto,
                    Acesso acesso = Acesso::comum);

}  // namespace darevuze
