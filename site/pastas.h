#pragma once

#include <filesystem>

namespace darevuze::site {

// Evaluated at each call, so a test may point APPDATA elsewhere.
// "Darevuze" inside APPDATA; without APPDATA, inside the home folder
// (USERPROFILE on Windows, HOME elsewhere).
std::filesystem::path PASTA_CFG();
// PASTA_CFG()/"config.json".
std::filesystem::path ARQ_CFG();
// PASTA_CFG()/"voo_em_andamento.json": the resume file.
std::filesystem::path ARQ_VOO();
// PASTA_CFG()/"diario.sqlite": the pilot's logbook.
std::filesystem::path ARQ_DIARIO();
// PASTA_CFG()/"darevuze.trava": locked by the copy of the program that uses the folder.
std::filesystem::path ARQ_TRAVA();
// PASTA_CFG()/"registros": the session logs.
std::filesystem::path PASTA_REGISTROS();
// PASTA_CFG()/"falhas": the crash reports.
std::filesystem::path PASTA_FALHAS();
// PASTA_CFG()/"darevuze.execucao": there while a run has not ended cleanly.
std::filesystem::path ARQ_EXECUCAO();
// "config.json" of the predecessor program, in "Ridiviri" beside PASTA_CFG(); read only.
std::filesystem::path ARQ_CFG_ANTERIOR();

// Creates PASTA_CFG() when missing and keeps it the user's alone (0700 on
// POSIX, whatever the umask; an older version's folder is closed too). On
// Windows the profile folder's permissions already keep it the user's: only
// created. Never fails (a folder that cannot be made fails at its first write).
void criar_pasta_cfg();

// The app-data seam: the folder named by APPDATA, else the user's home folder.
std::filesystem::path pasta_dados_usuario();

}  // namespace darevuze::site
