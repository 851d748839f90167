#pragma once

// Shared by the test programs and benchmarks.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace darevuze::teste {

// A new empty folder under the system's temporary folder, removed at the end.
class PastaTemporaria {
 public:
  explicit PastaTemporaria(const std::string& prefixo = "darevuze-teste-") {
    static std::atomic<unsigned> seq{0};
    std::random_device rd;
    caminho_ = std::filesystem::temp_directory_path() /
               (prefixo + std::to_string(rd()) + "-" + std::to_string(seq++));
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

// The whole file as it is on the disk; empty when it cannot be read.
inline std::string ler_arquivo(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace darevuze::teste
