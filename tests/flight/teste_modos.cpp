// The resume file is the pilot's alone (0600) whatever the umask. Windows keeps
// no mode bits: the profile folder's permissions do it there.

#ifndef _WIN32
#include <sys/stat.h>

#include "laco.h"

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;

TEST_F(LacoVoo, ArquivoDeRetomadaSoDoUsuario) {
  const mode_t antes = ::umask(022);
  criar(vezes(6, S()));
  voar();
  ::umask(antes);
  ASSERT_TRUE(fs::exists(arq));
  EXPECT_EQ(fs::status(arq).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace darevuze::voo::teste
#endif
