// One copy per pilot folder on Windows: the lock and the named mutex the
// installer tests, held by the lock's holder and by the running program, and
// gone with them, a killed program included.
#include "base/copia_unica.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "apoio_windows.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze {
namespace {

namespace fs = std::filesystem;
using Estado = CopiaUnica::Estado;

const std::wstring MUTEX(NOME_MUTEX.begin(), NOME_MUTEX.end());

// What the installer asks: does the program's mutex exist?
bool mutex_existe() {
  const HANDLE m = ::OpenMutexW(SYNCHRONIZE, FALSE, MUTEX.c_str());
  if (!m) return false;
  ::CloseHandle(m);
  return true;
}

std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(CopiaUnicaWindows, MutexEnquantoATravaVive) {
  teste::PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / L"Jo\u00e3o" / "Darevuze" / "darevuze.trava";
  ASSERT_FALSE(mutex_existe()) << "no other copy of the program may run in this wine session";
  {
    CopiaUnica c = CopiaUnica::tomar(arq);
    ASSERT_EQ(c.estado(), Estado::tomada) << c.motivo();
    EXPECT_TRUE(mutex_existe());
    // The second copy reads the holder's number through its own handle, past the locked byte.
    EXPECT_EQ(ler(arq), std::to_string(::GetCurrentProcessId()) + "\n");
    EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::ocupada);
    EXPECT_TRUE(mutex_existe()) << "a refused copy does not take the mutex away";
  }
  EXPECT_FALSE(mutex_existe());
  EXPECT_EQ(CopiaUnica::tomar(arq).estado(), Estado::tomada);
}

#ifdef DAREVUZE_PROGRAMA
// The program itself: while it runs the mutex exists and its pilot folder is
// taken; killed, it leaves neither behind.
TEST(CopiaUnicaWindows, ProgramaSeguraOMutexEnquantoRoda) {
  teste::PastaTemporaria pasta;
  const fs::path appdata = pasta.caminho() / L"Jo\u00e3o" / "AppData";
  fs::create_directories(appdata);
  // Inherited by the program: its own pilot folder, no site reachable.
  teste::Ambiente a(L"APPDATA", appdata.wstring());
  teste::Ambiente s(L"DAREVUZE_SITE_PADRAO", L"http://127.0.0.1:9");
  ASSERT_FALSE(mutex_existe());

  std::wstring linha = L"\"" + fs::path(DAREVUZE_PROGRAMA).wstring() + L"\" --teste";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi))
      << ::GetLastError();
  auto ate = [](auto condicao) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condicao() && std::chrono::steady_clock::now() < fim)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return condicao();
  };
  const bool viu = ate(mutex_existe);
  const fs::path trava = appdata / "Darevuze" / "darevuze.trava";
  const Estado durante = CopiaUnica::tomar(trava).estado();
  const bool vivo = ::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
  // A crash: no chance to let anything go.
  ::TerminateProcess(pi.hProcess, 3);
  ::WaitForSingleObject(pi.hProcess, 120000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);

  EXPECT_TRUE(viu) << "the running program holds the mutex";
  EXPECT_TRUE(vivo) << "the program was still running when it was looked at";
  EXPECT_EQ(durante, Estado::ocupada) << "its pilot folder is taken";
  EXPECT_EQ(ler(trava), std::to_string(pi.dwProcessId) + "\n");
  EXPECT_TRUE(ate([] { return !mutex_existe(); })) << "gone with the killed program";
  EXPECT_EQ(CopiaUnica::tomar(trava).estado(), Estado::tomada) << "the pilot is not locked out";
}
#endif

}  // namespace
}  // namespace darevuze
