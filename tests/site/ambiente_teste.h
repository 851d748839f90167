#pragma once

// A private APPDATA (and HOME) per test, restored afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::site::teste {

class Variavel {
 public:
  Variavel(std::string nome, const char* valor) : nome_(std::move(nome)) {
    if (const char* v = std::getenv(nome_.c_str())) antigo_ = v;
    if (valor)
      ::setenv(nome_.c_str(), valor, 1);
    else
      ::unsetenv(nome_.c_str());
  }
  ~Variavel() {
    if (antigo_)
      ::setenv(nome_.c_str(), antigo_->c_str(), 1);
    else
      ::unsetenv(nome_.c_str());
  }
  Variavel(const Variavel&) = delete;
  Variavel& operator=(const Variavel&) = delete;

 private:
  std::string nome_;
  std::optional<std::string> antigo_;
};

using darevuze::teste::PastaTemporaria;

}  // namespace darevuze::site::teste
