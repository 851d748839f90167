// The logbook is the pilot's alone whatever the umask: the file and its -wal
// and -shm 0600, also a file an older version left open to others. Windows keeps
// no mode bits (the profile folder's permissions do it there).

#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "apoio_diario.h"
#include "diario/diario.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::diario::teste {
namespace {

namespace fs = std::filesystem;

TEST(ModosDoDiario, ArquivoEAnexosSoDoUsuario) {
  for (const bool antigo : {false, true}) {
    SCOPED_TRACE(antigo ? "arquivo de uma versão antiga" : "arquivo novo");
    darevuze::teste::PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    const mode_t antes = ::umask(022);
    if (antigo) {
      std::ofstream{arq};
      ASSERT_EQ(fs::status(arq).permissions() & fs::perms::all, fs::perms(0644));
    }
    {
      Diario d(arq);
      voo::InicioDiario i;
      i.chave = {"https://site", "7"};
      i.info = info_teste();
      i.sim = "TESTE";
      i.agora = 1735732800;
      d.comecou(i);
      d.sincronizar();
      for (const char* sufixo : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(sufixo);
        fs::path p = arq;
        p += sufixo;
        ASSERT_TRUE(fs::exists(p));
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      }
    }
    ::umask(antes);
  }
}

}  // namespace
}  // namespace darevuze::diario::teste
#endif
