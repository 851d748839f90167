/*
 * Gathers the text files of a support package in memory and writes them to disk as one zip.
 * conteudo_pacote reads them from the pilot folder and passes each text through limpo; gravar_zip
 * then compresses the list it is handed without filtering again, so any entry a caller adds must
 * be cleaned beforehand. config_sem_chave works apart from both, and its text is not among the
 * entries conteudo_pacote builds.
 */
#include "ui/pacote_suporte.h"

#include <zip.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/caminho.h"
#include "base/falhas.h"
#include "base/json.h"
#include "base/registro_disco.h"

#ifdef _WIN32
#include <iowin32.h>
#endif

namespace darevuze::ui {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, with no exception. Binary mode keeps the
// bytes as they are on disk.
std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Splits at '\n' so that limpar_linha sees one line at a time, and puts back only the breaks that
// were there: "a\nb" stays two lines with no newline at the end.
std::string limpo(const std::string& texto, const std::vector<std::string>& segredos) {
  std::string r;
  std::size_t ini = 0;
  while (ini < texto.size()) {
    std::size_t fim = texto.find('\n', ini);
    if (fim == std::string::npos) fim = texto.size();
    r += limpar_linha(texto.substr(ini, fim - ini), segredos);
    if (fim < texto.size()) r += '\n';
    ini = fim + 1;
  }
  return r;
}

}  // namespace

std::string config_sem_chave(const fs::path& pasta) {
  const fs::path arq = pasta / "config.json";
  try {
    Json cfg = Json::parse(ler(arq));
    if (cfg.is_object()) cfg.erase("chave");
    return cfg.dump(1);
  } catch (const std::exception&) {
    // Both a missing and a malformed file end up here, since an empty text does not parse; the
    // existence check picks the right note.
    std::error_code ec;
    return fs::exists(arq, ec) ? "(config.json ilegível)" : "(sem config.json)";
  }
}

std::vector<ArquivoPacote> conteudo_pacote(const fs::path& pasta, const std::string& diagnostico,
                                           const std::vector<std::string>& segredos) {
  std::vector<ArquivoPacote> r;
  const auto sessoes = sessoes_registro(pasta / "registros");
  // With 5 sessions this starts at index 2 and takes 2, 3 and 4. The comparison comes first
  // because the unsigned subtraction would wrap with fewer than three.
  const std::size_t de =
      sessoes.size() > REGISTROS_NO_PACOTE ? sessoes.size() - REGISTROS_NO_PACOTE : 0;
  for (std::size_t i = de; i < sessoes.size(); ++i)
    r.push_back({"registros/" + utf8(sessoes[i].filename()), limpo(ler(sessoes[i]), segredos)});
  const auto falhas = relatorios_falha(pasta / "falhas");
  if (!falhas.empty())
    r.push_back({"falhas/" + utf8(falhas.back().filename()), limpo(ler(falhas.back()), segredos)});
  r.push_back({"diagnostico.txt", limpo(diagnostico, segredos)});
  const fs::path voo = pasta / "voo_em_andamento.json";
  std::error_code ec;
  if (fs::exists(voo, ec)) r.push_back({"voo_em_andamento.json", limpo(ler(voo), segredos)});
  return r;
}

void gravar_zip(const fs::path& destino, const std::vector<ArquivoPacote>& arquivos) {
#ifdef _WIN32
  // The wide-character functions are needed because a path's c_str() is wchar_t on Windows.
  zlib_filefunc64_def io;
  fill_win32_filefunc64W(&io);
  zipFile z = zipOpen2_64(destino.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
#else
  zipFile z = zipOpen64(destino.c_str(), APPEND_STATUS_CREATE);
#endif
  if (!z) throw std::runtime_error("Não foi possível criar " + utf8(destino) + ".");
  bool ok = true;
  const std::time_t agora = std::time(nullptr);
  std::tm t{};
#ifdef _WIN32
  localtime_s(&t, &agora);
#else
  localtime_r(&agora, &t);
#endif
  for (const auto& a : arquivos) {
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
    // std::tm counts years from 1900, so 124 becomes 2024.
    info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
    // Bit 11: the names are UTF-8.
    ok = zipOpenNewFileInZip4_64(z, a.nome.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11, 0) == ZIP_OK &&
         zipWriteInFileInZip(z, a.conteudo.data(), static_cast<unsigned>(a.conteudo.size())) ==
             ZIP_OK &&
         zipCloseFileInZip(z) == ZIP_OK;
    if (!ok) break;
  }
  // zipClose stands first in the condition so that it runs even after a failed entry: the handle
  // is released before the broken file is removed.
  ok = zipClose(z, nullptr) == ZIP_OK && ok;
  if (!ok) {
    std::error_code ec;
    fs::remove(destino, ec);
    throw std::runtime_error("Falha ao gravar " + utf8(destino) + ".");
  }
}

}  // namespace darevuze::ui
