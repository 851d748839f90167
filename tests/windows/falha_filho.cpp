// A child for the crash tests: installs the program's crash handler, then
//   falha_filho PASTA REGISTRO acesso   -- writes through a null pointer
//   falha_filho PASTA REGISTRO excecao  -- lets a C++ exception escape
//   falha_filho esperar                 -- waits 60 s (a stand-in simulator process)

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/falhas.h"

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"esperar") == 0) {
    ::Sleep(60000);
    return 0;
  }
  if (argc != 4) return 2;
  darevuze::instalar_relatorio_falhas(argv[1], "2.1", argv[2]);
  if (std::wcscmp(argv[3], L"acesso") == 0) darevuze::provocar_falha();
  if (std::wcscmp(argv[3], L"excecao") == 0) throw std::runtime_error("ninguém me pegou");
  return 3;
}
