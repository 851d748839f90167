#pragma once

// The key file used where no credential store answers: readable and writable by
// the user only. The one place with platform file-permission calls.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace darevuze::site {

// PASTA_CFG()/"chave.dat".
std::filesystem::path ARQ_CHAVE();

// nullopt when the file is missing, unreadable or empty.
std::optional<std::string> ler_arquivo_chave(const std::filesystem::path& arq);
// Writes a user-only temporary sibling, then renames it over `arq`, so the key is
// never readable by others, not even for an instant. Throws std::runtime_error.
void gravar_arquivo_chave(const std::filesystem::path& arq, std::string_view chave);
// No error when the file is already gone.
void apagar_arquivo_chave(const std::filesystem::path& arq);

}  // namespace darevuze::site
