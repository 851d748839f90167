#pragma once

#include <filesystem>
#include <string_view>

namespace darevuze {

// `destino` with ".tmp" appended: where a new version is written before it
// replaces the old one.
std::filesystem::path caminho_temporario(const std::filesystem::path& destino);

// Replaces `destino` by `texto` so that a crash or a power cut at any instant
// leaves either the old complete file or the new one: write the temporary
// sibling, flush it to the disk, then rename it over `destino` in one step.
// Creates a missing parent folder. Throws std::runtime_error with a Portuguese
// message; the old file is then untouched. Any thread.
void gravar_atomico(const std::filesystem::path& destino, std::string_view texto);

}  // namespace darevuze
