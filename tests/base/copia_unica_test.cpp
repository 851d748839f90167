// The one-copy lock: taken once per file, given back when its holder goes, and
// never left behind by a holder that was killed.

#include "base/copia_unica.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/comum/pasta_temporaria.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace darevuze {
namespace {

namespace fs = std::filesystem;
using Estado = CopiaUnica::Estado;

std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

long long este_processo() {
#ifdef _WIN32
  return static_cast<long long>(::GetCurrentProcessId());
#else
  return static_cast<long long>(::getpid());
#endif
}

TEST(CopiaUnica, UmaVezPorArquivoAteOLargar) {
  teste::PastaTemporaria pasta;
  // The pilot folder does not exist yet at a first start.
  const fs::path arq = pasta.caminho() / "Darevuze" / "darevuze.trava";
  const fs::path outro = pasta.caminho() / "Outro" / "darevuze.trava";
  {
    CopiaUnica a = CopiaUnica::tomar(arq);
    ASSERT_EQ(a.estado(), Estado::tomada) << a.motivo();
    EXPECT_TRUE(a.motivo().empty());
    EXPECT_EQ(ler(arq), std::to_string(este_processo()) + "\n")
        << "the holder's number, for the next copy to find its window";

    // Another handle, in this process as in another, finds it taken.
    EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::ocupada);
    EXPECT_EQ(ler(arq), std::to_string(este_processo()) + "\n") << "a refused copy writes nothing";
    // Another pilot folder is another lock.
    EXPECT_EQ(CopiaUnica::tomar(outro).estado(), Estado::tomada);

    // Moved, it stays held; the moved-from object lets nothing go.
    CopiaUnica b = std::move(a);
    EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::ocupada);
  }
  EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::tomada) << "given back with its holder";
}

TEST(CopiaUnica, PastaImpossivelDizPorque) {
  teste::PastaTemporaria pasta;
  // A file where the folder should be: nothing can be created under it.
  const fs::path arquivo = pasta.caminho() / "um-arquivo";
  std::ofstream(arquivo) << "x";
  const CopiaUnica c = CopiaUnica::tomar(arquivo / "darevuze.trava");
  EXPECT_EQ(c.estado(), Estado::indisponivel);
  EXPECT_EQ(c.motivo().rfind("não consegui travar ", 0), 0u) << c.motivo();
}

#ifndef _WIN32
// A holder killed without a chance to let go: the system drops its lock.
TEST(CopiaUnica, DonoMortoNaoPrendeOArquivo) {
  teste::PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "darevuze.trava";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t filho = ::fork();
  ASSERT_NE(filho, -1);
  if (filho == 0) {
    ::close(fds[0]);
    CopiaUnica c = CopiaUnica::tomar(arq);
    const char estado = c.estado() == Estado::tomada ? 't' : 'n';
    if (::write(fds[1], &estado, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char estado = 0;
  ASSERT_EQ(::read(fds[0], &estado, 1), 1);
  ::close(fds[0]);
  EXPECT_EQ(estado, 't');
  EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::ocupada);
  EXPECT_EQ(ler(arq), std::to_string(filho) + "\n");
  ASSERT_EQ(::kill(filho, SIGKILL), 0);
  int st = 0;
  ASSERT_EQ(::waitpid(filho, &st, 0), filho);
  EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::tomada);
}
#endif

}  // namespace
}  // namespace darevuze
