// The replay tool over recorded sample lines: whatever the file holds, the tool
// answers with its result (0) or one line naming the bad input (2), and never
// crashes, hangs or lets an exception escape.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tests/fuzz/apoio_fuzz.h"
#include "tools/replay/reproducao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::istringstream entrada(std::string(reinterpret_cast<const char*>(dados), tamanho));
  std::ostringstream saida, erro;
  const int rc = darevuze::replay::principal({}, entrada, saida, erro);
  darevuze::fuzz::exigir(rc == 0 || rc == 2, "código de saída inesperado");
  darevuze::fuzz::exigir(rc == 0 ? erro.str().empty() : !erro.str().empty(),
                         "erro sem mensagem ou mensagem sem erro");
  if (rc == 0) darevuze::fuzz::marcar_aceita();
  return 0;
}
