#pragma once

#include <optional>
#include <string>

namespace darevuze::site {

// The stored key: one entry of the platform's credential store (Secret Service,
// Credential Manager, Keychain). Where no store answers, a file in PASTA_CFG that
// only the user can read and write. The key is never logged.
// Window thread only: each store job runs in a local event loop with a short
// time-out, and only when a QCoreApplication exists.
class Cofre {
 public:
  // nullopt when no key is stored.
  static std::optional<std::string> ler();
  // Throws std::runtime_error when neither the store nor the file can keep it.
  static void gravar(const std::string& chave);
  // Removes the key from the store and from the file.
  static void apagar();

  // Whether the platform store answered the last job (false: the file was used).
  static bool sistema_disponivel();
};

}  // namespace darevuze::site
