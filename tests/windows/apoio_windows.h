#pragma once

// Small Windows helpers for the tests under tests/windows.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace darevuze::teste {

// The folder of the running program.
inline std::filesystem::path pasta_do_programa() {
  std::wstring nome(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
  nome.resize(n);
  return std::filesystem::path(nome).parent_path();
}

inline void mudar_pasta_atual(const std::filesystem::path& p) {
  if (!SetCurrentDirectoryW(p.c_str())) throw std::runtime_error("SetCurrentDirectoryW falhou");
}

// Names exported by a DLL, read from its export directory.
inline std::vector<std::string> exportacoes(const std::filesystem::path& dll) {
  HMODULE m = LoadLibraryExW(dll.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!m) throw std::runtime_error("a DLL não carregou");
  const auto* base = reinterpret_cast<const unsigned char*>(m);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> nomes;
  if (dir.VirtualAddress != 0) {
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* rvas = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    for (DWORD i = 0; i < exp->NumberOfNames; ++i)
      nomes.emplace_back(reinterpret_cast<const char*>(base + rvas[i]));
    // An export by number only would not show among the names.
    if (exp->NumberOfFunctions != exp->NumberOfNames) nomes.emplace_back("<exportação sem nome>");
  }
  FreeLibrary(m);
  return nomes;
}

// Sets (or, with nullopt, removes) an environment variable until destroyed.
// Through the wide CRT, which is what the program reads.
class Ambiente {
 public:
  Ambiente(std::wstring nome, const std::optional<std::wstring>& valor) : nome_(std::move(nome)) {
    if (const wchar_t* v = _wgetenv(nome_.c_str())) antigo_ = v;
    definir(valor);
  }
  ~Ambiente() { definir(antigo_); }
  Ambiente(const Ambiente&) = delete;
  Ambiente& operator=(const Ambiente&) = delete;

 private:
  void definir(const std::optional<std::wstring>& valor) {
    // An empty value removes the variable.
    _wputenv_s(nome_.c_str(), valor ? valor->c_str() : L"");
  }

  std::wstring nome_;
  std::optional<std::wstring> antigo_;
};

}  // namespace darevuze::teste
