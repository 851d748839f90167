// The credential store kept in memory: the Windows file tests exercise the
// configuration file and its folder, not Qt's keychain, which this build leaves out.
#include <optional>
#include <string>

#include "site/cofre.h"

namespace darevuze::site {

namespace {
std::optional<std::string>& guardada() {
  static std::optional<std::string> chave;
  return chave;
}
}  // namespace

std::optional<std::string> Cofre::ler() {
  return guardada();
}
void Cofre::gravar(const std::string& chave) {
  guardada() = chave;
}
void Cofre::apagar() {
  guardada().reset();
}
bool Cofre::sistema_disponivel() {
  return true;
}

}  // namespace darevuze::site
