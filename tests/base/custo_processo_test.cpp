// The program's own cost line: the share of the machine and the memory, as the
// pilot reads them.

#include "base/custo_processo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace darevuze {
namespace {

TEST(CustoProcesso, TextoComVirgulaEDaMaquinaInteira) {
  struct Caso {
    double cpu_antes, cpu_depois, memoria, segundos;
    unsigned nucleos;
    const char* texto;
  };
  const std::vector<Caso> casos = {
      // 0.04 s of one core over 10 s, on 4 cores: 0.1 % of the machine.
      {1.0, 1.04, 48.0 * 1024 * 1024, 10, 4, "Darevuze: 0,1 % da CPU, 48 MB"},
      {0, 5, 300.4 * 1024 * 1024, 10, 1, "Darevuze: 50,0 % da CPU, 300 MB"},
      // Idle on many cores: never a "0,0 %" that looks broken.
      {2, 2, 47.6 * 1024 * 1024, 10, 8, "Darevuze: menos de 0,1 % da CPU, 48 MB"},
      {2, 2.03, 48.0 * 1024 * 1024, 10, 8, "Darevuze: menos de 0,1 % da CPU, 48 MB"},
      {2, 2.06, 48.0 * 1024 * 1024, 10, 8, "Darevuze: 0,1 % da CPU, 48 MB"},
      // A clock that did not move gives no figure rather than a division by zero.
      {1, 2, 1024 * 1024, 0, 4, "Darevuze: menos de 0,1 % da CPU, 1 MB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(texto_custo({c.cpu_antes, 0}, {c.cpu_depois, c.memoria}, c.segundos, c.nucleos),
              c.texto);
  }
}

TEST(CustoProcesso, MedeEsteProcesso) {
  const auto a = medir_processo();
  ASSERT_TRUE(a.has_value());
  // Some work: the processor time does not go back and the memory is this
  // test's (more than a megabyte, far less than a terabyte).
  volatile double x = 0;
  for (int i = 0; i < 5'000'000; ++i) x = x + i * 0.5;
  const auto b = medir_processo();
  ASSERT_TRUE(b.has_value());
  EXPECT_GE(b->cpu_s, a->cpu_s);
  EXPECT_GT(b->cpu_s, 0);
  EXPECT_GT(b->memoria_bytes, 1024.0 * 1024);
  EXPECT_LT(b->memoria_bytes, 1024.0 * 1024 * 1024 * 1024);
}

}  // namespace
}  // namespace darevuze
