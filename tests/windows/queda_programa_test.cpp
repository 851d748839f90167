// The program itself under Windows, as copies started on one pilot folder: the
// test-only switch crashes it, leaving a report and a minidump, and the next
// start says so; a close by the pilot and a Windows session that ends (the
// window gets WM_ENDSESSION, then the process is ended) do not count.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/falhas.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/windows/apoio_windows.h"

namespace darevuze {
namespace {

namespace fs = std::filesystem;

struct Copia {
  HANDLE processo = nullptr;
  HANDLE saida = nullptr;  // read end of its standard output
};

// copia_filho KEY [depois], its output on a pipe.
Copia lancar(const std::wstring& depois) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE ler = nullptr, escrever = nullptr;
  if (!::CreatePipe(&ler, &escrever, &sa, 0)) return {};
  ::SetHandleInformation(ler, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = escrever;
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  std::wstring linha = L"\"" + (teste::pasta_do_programa() / "copia_filho.exe").wstring() +
                       L"\" chave-de-teste " + depois;
  PROCESS_INFORMATION pi{};
  const BOOL ok = ::CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &si, &pi);
  ::CloseHandle(escrever);
  if (!ok) {
    ::CloseHandle(ler);
    return {};
  }
  ::CloseHandle(pi.hThread);
  return {pi.hProcess, ler};
}

// Everything the copy wrote until it ended (or `limite_ms` passed: then it is ended).
std::string ate_o_fim(Copia c, DWORD limite_ms, DWORD* codigo = nullptr) {
  std::string s;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
  for (;;) {
    DWORD disponivel = 0;
    while (::PeekNamedPipe(c.saida, nullptr, 0, nullptr, &disponivel, nullptr) && disponivel > 0) {
      char buf[4096];
      DWORD n = 0;
      if (!::ReadFile(c.saida, buf, sizeof buf, &n, nullptr) || n == 0) break;
      s.append(buf, n);
    }
    if (::WaitForSingleObject(c.processo, 50) == WAIT_OBJECT_0) break;
    if (std::chrono::steady_clock::now() > fim) {
      ::TerminateProcess(c.processo, 99);
      ::WaitForSingleObject(c.processo, 10000);
      break;
    }
  }
  DWORD n = 0;
  char buf[4096];
  while (::ReadFile(c.saida, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
  if (codigo) ::GetExitCodeProcess(c.processo, codigo);
  ::CloseHandle(c.saida);
  ::CloseHandle(c.processo);
  return s;
}

constexpr const char* CAIXA_QUEDA = "info: O Darevuze fechou de forma inesperada";

class QuedaDoPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(appdata / "Darevuze");
    // No site to reach: the copies stay on the sign-in screen.
    std::ofstream(appdata / "Darevuze" / "config.json") << "{\"url\": \"http://127.0.0.1:9/x\"}";
  }
  fs::path falhas() const { return appdata / "Darevuze" / "falhas"; }
  bool marca() const { return fs::exists(appdata / "Darevuze" / "darevuze.execucao"); }

  teste::PastaTemporaria pasta;
  const fs::path appdata = pasta.caminho() / L"João" / "AppData";
  teste::Ambiente env_appdata{L"APPDATA", appdata.wstring()};
  teste::Ambiente env_site{L"DAREVUZE_SITE_PADRAO", L"http://127.0.0.1:9"};
  teste::Ambiente env_metar{L"DAREVUZE_METAR_URL", L"http://127.0.0.1:9"};
};

TEST_F(QuedaDoPrograma, QuedaDeixaDumpEAProximaPartidaAvisa) {
  DWORD codigo = 0;
  {
    teste::Ambiente queda(L"DAREVUZE_TESTE_QUEDA", L"1");
    ate_o_fim(lancar(L""), 120000, &codigo);
  }
  EXPECT_EQ(codigo, 0xC0000005u);
  const auto r = relatorios_falha(falhas());
  ASSERT_EQ(r.size(), 1u);
  const std::string t = teste::ler_arquivo(r[0]);
  EXPECT_NE(t.find("Exceção: c0000005"), std::string::npos) << t;
  EXPECT_NE(t.find("copia_filho.exe"), std::string::npos) << t;
  EXPECT_NE(t.find("  Modo de teste: sim"), std::string::npos) << t;
  fs::path dmp = r[0];
  EXPECT_GT(fs::file_size(dmp.replace_extension(".dmp")), 1000u);
  EXPECT_TRUE(marca());

  const std::string saida = ate_o_fim(lancar(L"fechar"), 120000);
  EXPECT_EQ(saida.rfind(CAIXA_QUEDA, 0), 0u) << saida;
  EXPECT_NE(saida.find("Um relatório da falha foi guardado"), std::string::npos) << saida;
  EXPECT_FALSE(marca());
}

TEST_F(QuedaDoPrograma, FecharEFimDaSessaoNaoContam) {
  struct Caso {
    const char* nome;
    const wchar_t* depois;
    const wchar_t* plataforma;  // the session's messages need real windows
  };
  for (const Caso& c : {Caso{"fechar", L"fechar", L"offscreen"},
                        Caso{"fim da sessão", L"fim-sessao", L"windows"}}) {
    SCOPED_TRACE(c.nome);
    teste::Ambiente qpa(L"QT_QPA_PLATFORM", std::wstring(c.plataforma));
    DWORD codigo = 99;
    const std::string saida = ate_o_fim(lancar(c.depois), 120000, &codigo);
    EXPECT_EQ(codigo, 0u) << saida;
    EXPECT_EQ(saida.find(CAIXA_QUEDA), std::string::npos) << saida;
    EXPECT_FALSE(marca());
    // And the next start says nothing either.
    const std::string depois = ate_o_fim(lancar(L"fechar"), 120000);
    EXPECT_EQ(depois.find(CAIXA_QUEDA), std::string::npos) << depois;
  }
  EXPECT_TRUE(relatorios_falha(falhas()).empty());
}

}  // namespace
}  // namespace darevuze
