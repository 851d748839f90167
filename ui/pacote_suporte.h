#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace darevuze::ui {

// One file of the support package: its name inside the zip, and its content.
struct ArquivoPacote {
  std::string nome;
  std::string conteudo;
};

// How many session logs the package carries.
inline constexpr std::size_t REGISTROS_NO_PACOTE = 3;

// What goes into the support package, read from the pilot folder `pasta`: the
// last session logs, the last crash report (its text; a minidump holds the
// process's memory, key included, and stays out), `diagnostico` as
// "diagnostico.txt", and the resume file when there is one. Every line is
// cleaned of `segredos` (limpar_linha). Any thread.
std::vector<ArquivoPacote> conteudo_pacote(const std::filesystem::path& pasta,
                                           const std::string& diagnostico,
                                           const std::vector<std::string>& segredos);

// Writes `arquivos` as one zip at `destino`, replacing it; throws
// std::runtime_error with a Portuguese message, leaving no half-written zip.
void gravar_zip(const std::filesystem::path& destino, const std::vector<ArquivoPacote>& arquivos);

// "config.json" of `pasta` as text, without "chave"; a note when it cannot be read.
std::string config_sem_chave(const std::filesystem::path& pasta);

}  // namespace darevuze::ui
