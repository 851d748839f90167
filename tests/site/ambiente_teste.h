#pragma once

// A private APPDATA (and HOME) per test, restored afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::random_device rd;
    caminho_ = std::filesystem::temp_directory_path() /
               ("darevuze-site-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(caminho_);
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

}  // namespace darevuze::site::teste
