#pragma once

// A private APPDATA (and HOME) per test, restored afterwards.

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/caminho.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::site::teste {

// Sets (or, with nullptr, removes) an environment variable until destroyed.
// Values are UTF-8; on Windows they go through the wide environment, which is
// the one the program reads.
class Variavel {
 public:
  Variavel(std::string nome, const char* valor) : nome_(std::move(nome)) {
    antigo_ = ler();
    definir(valor ? std::optional<std::string>(valor) : std::nullopt);
  }
  Variavel(std::string nome, std::nullptr_t)
      : Variavel(std::move(nome), static_cast<const char*>(nullptr)) {}
#ifdef _WIN32
  // For path::c_str(), which is wide on Windows.
  Variavel(std::string nome, const wchar_t* valor)
      : Variavel(std::move(nome), valor ? utf8(std::filesystem::path(valor)).c_str() : nullptr) {}
#endif
  ~Variavel() {
    definir(antigo_);
  }
  Variavel(const Variavel&) = delete;
  Variavel& operator=(const Variavel&) = delete;

 private:
#ifdef _WIN32
  static std::wstring largo(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end())).wstring();
  }
  std::optional<std::string> ler() const {
    if (const wchar_t* v = _wgetenv(largo(nome_).c_str())) return utf8(std::filesystem::path(v));
    return std::nullopt;
  }
  void definir(const std::optional<std::string>& valor) {
    // An empty value removes the variable.
    _wputenv_s(largo(nome_).c_str(), valor ? largo(*valor).c_str() : L"");
  }
#else
  std::optional<std::string> ler() const {
    if (const char* v = std::getenv(nome_.c_str())) return std::string(v);
    return std::nullopt;
  }
  void definir(const std::optional<std::string>& valor) {
    if (valor)
      ::setenv(nome_.c_str(), valor->c_str(), 1);
    else
      ::unsetenv(nome_.c_str());
  }
#endif

  std::string nome_;
  std::optional<std::string> antigo_;
};

using darevuze::teste::PastaTemporaria;
using darevuze::teste::ler_arquivo;

}  // namespace darevuze::site::teste
