#pragma once

// The key file used where the credential store does not answer: readable and
// writable by the user only. It also remembers a sign-out that the store has not
// confirmed yet, so the key it still holds cannot come back.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace darevuze::site {

// A stored key and when it was stored, or (no key) when it was deleted. When the
// store and the file disagree, the later record wins.
struct RegistroChave {
  std::optional<std::string> chave;
  double em = 0;  // UTC seconds since the epoch; 0 for a bare key of an older version
  bool operator==(const RegistroChave&) const = default;
};

// The text of a record, as the file and the store's entry keep it.
std::string texto_registro(const RegistroChave& r);
// nullopt for empty text. Text that is not a record is a bare key stored at time 0.
std::optional<RegistroChave> ler_registro(std::string_view texto);

// PASTA_CFG()/"chave.dat".
std::filesystem::path ARQ_CHAVE();

// nullopt when the file is missing, unreadable or empty. A file someone opened up
// to others is closed again first.
std::optional<RegistroChave> ler_arquivo_chave(const std::filesystem::path& arq);
// Durable and user-only from the instant the file exists (gravar_atomico).
// Throws std::runtime_error with a Portuguese message.
void gravar_arquivo_chave(const std::filesystem::path& arq, const RegistroChave& r);
// No error when the file is already gone.
void apagar_arquivo_chave(const std::filesystem::path& arq);

}  // namespace darevuze::site
