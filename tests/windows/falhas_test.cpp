// The crash handler on Windows: a crashed child leaves a minidump that dbghelp
// reads back and a text with the exception, its module and the log's last
// lines. And the process seam finds a stand-in simulator by its executable's
// name, with an elevation like ours.

#include <windows.h>
// After windows.h.
#include <dbghelp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/falhas.h"
#include "sources/processos_sim.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/windows/apoio_windows.h"

namespace darevuze {
namespace {

namespace fs = std::filesystem;

// Runs `linha`, waits for its end; its exit code.
DWORD rodar(std::wstring linha, HANDLE* processo = nullptr) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    return 0xFFFFFFFF;
  ::CloseHandle(pi.hThread);
  if (processo) {
    *processo = pi.hProcess;
    return 0;
  }
  ::WaitForSingleObject(pi.hProcess, 120000);
  DWORD codigo = 0;
  ::GetExitCodeProcess(pi.hProcess, &codigo);
  ::CloseHandle(pi.hProcess);
  return codigo;
}

// The exception code the minidump's exception stream holds; 0 when it cannot be read.
DWORD excecao_do_dump(const fs::path& dmp) {
  const HANDLE f = ::CreateFileW(dmp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  const HANDLE m = ::CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  DWORD codigo = 0;
  if (m) {
    if (void* base = ::MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0)) {
      MINIDUMP_DIRECTORY* dir = nullptr;
      void* fluxo = nullptr;
      ULONG tam = 0;
      if (::MiniDumpReadDumpStream(base, ExceptionStream, &dir, &fluxo, &tam) && fluxo)
        codigo = static_cast<MINIDUMP_EXCEPTION_STREAM*>(fluxo)->ExceptionRecord.ExceptionCode;
      ::UnmapViewOfFile(base);
    }
    ::CloseHandle(m);
  }
  ::CloseHandle(f);
  return codigo;
}

TEST(FalhasWindows, ExcecaoNaoTratadaDeixaDumpETexto) {
  struct Caso {
    const wchar_t* modo;
    DWORD codigo;
    const char* texto_codigo;
  };
  for (const Caso& c : {Caso{L"acesso", 0xC0000005, "Exceção: c0000005"},
                        Caso{L"excecao", 0xE0000001, "Exceção: e0000001"}}) {
    SCOPED_TRACE(testing::Message() << c.texto_codigo);
    teste::PastaTemporaria pasta;
    const fs::path dir = pasta.caminho() / L"falhas ção";
    const fs::path registro = pasta.caminho() / "darevuze-2027-01-04-101500.log";
    std::ofstream(registro)
        << "2027-01-04 10:15:00  Darevuze 2.1\n2027-01-04 10:16:00  Fase: Subida\n";
    const fs::path filho = teste::pasta_do_programa() / "falha_filho.exe";
    const DWORD rc = rodar(L"\"" + filho.wstring() + L"\" \"" + dir.wstring() + L"\" \"" +
                           registro.wstring() + L"\" " + c.modo);
    EXPECT_EQ(rc, c.codigo);
    const auto r = relatorios_falha(dir);
    ASSERT_EQ(r.size(), 1u);
    const std::string t = teste::ler_arquivo(r[0]);
    EXPECT_NE(t.find("Darevuze 2.1 (Windows)"), std::string::npos) << t;
    EXPECT_NE(t.find(c.texto_codigo), std::string::npos) << t;
    EXPECT_NE(t.find("Endereço: 0x"), std::string::npos) << t;
    EXPECT_NE(t.find("Módulo: "), std::string::npos) << t;
    EXPECT_NE(t.find("Fase: Subida"), std::string::npos) << t;
    fs::path dmp = r[0];
    dmp.replace_extension(".dmp");
    ASSERT_TRUE(fs::exists(dmp));
    EXPECT_EQ(teste::ler_arquivo(dmp).substr(0, 4), "MDMP");
    EXPECT_EQ(excecao_do_dump(dmp), c.codigo);
  }
}

TEST(FalhasWindows, SimuladorSubstitutoVistoPeloNome) {
  teste::PastaTemporaria pasta;
  for (const wchar_t* nome : {L"FlightSimulator.exe", L"FlightSimulator2024.exe"}) {
    const fs::path exe = pasta.caminho() / nome;
    fs::copy_file(teste::pasta_do_programa() / "falha_filho.exe", exe);
    HANDLE h = nullptr;
    ASSERT_EQ(rodar(L"\"" + exe.wstring() + L"\" esperar", &h), 0u);
    auto p = fontes::processos_sistema();
    std::vector<fontes::ProcessoSim> sims;
    for (int i = 0; i < 100 && sims.empty(); ++i) {
      sims = p->simuladores();
      if (sims.empty()) ::Sleep(50);
    }
    const auto motivo = fontes::por_que_sem_simulador(*p);
    ::TerminateProcess(h, 0);
    ::WaitForSingleObject(h, 10000);
    ::CloseHandle(h);
    ASSERT_EQ(sims.size(), 1u);
    EXPECT_EQ(fs::path(sims[0].nome), fs::path(nome));
    // Same user, same way started: as elevated as this test, so no advice.
    EXPECT_EQ(sims[0].elevado, p->eu_elevado());
    EXPECT_EQ(motivo, fontes::SemSimulador::outro);
  }
  EXPECT_TRUE(fontes::processos_sistema()->simuladores().empty());
}

}  // namespace
}  // namespace darevuze
