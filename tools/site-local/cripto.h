#pragma once

#include <string>
#include <string_view>

namespace darevuze::site_local {

// n bytes from the system's cryptographic random source, as lower-case hex.
// Throws std::runtime_error when the source fails. Any thread.
std::string aleatorio_hex(std::size_t n);

// SHA-256 of the text, lower-case hex. Keys are stored only this way.
std::string sha256_hex(std::string_view texto);

// PBKDF2-HMAC-SHA256 of the password with the hex salt, 32 bytes as hex.
std::string hash_senha(std::string_view senha, std::string_view sal_hex, int iteracoes);

// Constant-time comparison of two hex digests.
bool iguais_seguro(std::string_view a, std::string_view b);

// A random password that is easy to type: "voar-" and 10 hex digits.
std::string senha_aleatoria();

}  // namespace darevuze::site_local
