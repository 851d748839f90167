// Without libFuzzer a fuzz target is linked with this main: it runs the target
// once on every file found in the folders (or files) named on the command line,
// so the normal test run replays the kept inputs under whatever sanitizers the
// build has.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> arquivos;
  for (int i = 1; i < argc; ++i) {
    const fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) arquivos.push_back(e.path());
    } else if (fs::is_regular_file(p)) {
      arquivos.push_back(p);
    } else {
      std::fprintf(stderr, "entrada inexistente: %s\n", argv[i]);
      return 1;
    }
  }
  std::sort(arquivos.begin(), arquivos.end());
  for (const auto& a : arquivos) {
    std::ifstream f(a, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f && !f.eof()) {
      std::fprintf(stderr, "não consegui ler %s\n", a.string().c_str());
      return 1;
    }
    std::printf("%s\n", a.filename().string().c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // A folder left empty by mistake must not pass as a replay.
  if (arquivos.empty()) {
    std::fprintf(stderr, "nenhuma entrada para repetir\n");
    return 1;
  }
  std::printf("%zu entradas repetidas\n", arquivos.size());
  return 0;
}
