// Without libFuzzer a fuzz target is linked with this main: it runs the target
// once on every file found in the folders (or files) named on the command line,
// so the normal test run replays the kept inputs under whatever sanitizers the
// build has. Inputs named after "--validas" (the seeds) must also be accepted
// by the target: they are valid inputs, and must go on reaching the deep code.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/apoio_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Each input with whether it must be accepted.
  std::vector<std::pair<fs::path, bool>> arquivos;
  bool validas = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--validas") == 0) {
      validas = true;
      continue;
    }
    const fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) arquivos.emplace_back(e.path(), validas);
    } else if (fs::is_regular_file(p)) {
      arquivos.emplace_back(p, validas);
    } else {
      std::fprintf(stderr, "entrada inexistente: %s\n", argv[i]);
      return 1;
    }
  }
  std::sort(arquivos.begin(), arquivos.end());
  int recusadas = 0;
  for (const auto& [a, exigir_aceita] : arquivos) {
    std::ifstream f(a, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f && !f.eof()) {
      std::fprintf(stderr, "não consegui ler %s\n", a.string().c_str());
      return 1;
    }
    std::printf("%s\n", a.filename().string().c_str());
    std::fflush(stdout);
    darevuze::fuzz::aceita() = false;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (exigir_aceita && !darevuze::fuzz::aceita()) {
      std::fprintf(stderr, "semente recusada pelo alvo: %s\n", a.string().c_str());
      ++recusadas;
    }
  }
  // A folder left empty by mistake must not pass as a replay.
  if (arquivos.empty()) {
    std::fprintf(stderr, "nenhuma entrada para repetir\n");
    return 1;
  }
  std::printf("%zu entradas repetidas\n", arquivos.size());
  return recusadas == 0 ? 0 : 1;
}
