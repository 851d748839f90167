#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace darevuze {

// `linha` with every secret taken out: any text equal to one of `segredos`
// (the stored key, the password typed), the value of an "Authorization" header,
// a bearer token, and the values of the JSON keys and URL parameters that carry
// a key or a password ("chave", "senha", "token", "key", "password"). What is
// taken out reads "***". Secrets shorter than 4 characters are not searched for:
// they would blank ordinary words. Any thread.
std::string limpar_linha(std::string linha, const std::vector<std::string>& segredos);

// How much of the log folder stays: the newest sessions, and a total size.
struct LimitesRegistro {
  std::size_t sessoes = 10;
  std::uintmax_t bytes = 20u * 1024u * 1024u;
};

// The session files of `pasta` ("darevuze-*.log"), oldest first (their names
// carry the date). Any thread.
std::vector<std::filesystem::path> sessoes_registro(const std::filesystem::path& pasta);

// The running log on disk: one file per session in `pasta`, named
// "darevuze-AAAA-MM-DD-HHMMSS.log" after `carimbo` ("AAAA-MM-DD-HHMMSS", the
// local start time). Lines are written by a thread of its own, one at a time,
// each flushed, so that a crash loses at most the line being written and the
// caller never waits for the disk. Every line is cleaned (limpar_linha) before
// it is queued. On opening, the oldest sessions go until the new one fits in
// `limites`; while it runs, older sessions go as it grows, and a session that
// alone reaches the size stops with one last line saying so.
//
// A failure to write stops the file for the rest of the run and is told once
// through `ao_falhar` (from the writer's thread); nothing else notices it.
class RegistroDisco {
 public:
  RegistroDisco(std::filesystem::path pasta, std::string carimbo,
                std::function<void(const std::string&)> ao_falhar = {},
                LimitesRegistro limites = {});
  // Writes what is queued, then ends the thread.
  ~RegistroDisco();
  RegistroDisco(const RegistroDisco&) = delete;
  RegistroDisco& operator=(const RegistroDisco&) = delete;

  // Queues one line (a line break is added); never blocks on the disk. Any thread.
  void escrever(std::string_view linha);
  // Replaces the texts cleaned from every later line. Any thread.
  void definir_segredos(std::vector<std::string> segredos);
  // Returns once every line queued so far is on the disk (or failed). Any thread.
  void sincronizar();

  const std::filesystem::path& arquivo() const { return arquivo_; }
  const std::filesystem::path& pasta() const { return pasta_; }

 private:
  void _rodar();
  void _abrir();
  void _gravar(const std::string& linha);
  void _falhar(const std::string& motivo);
  void _aparar(std::uintmax_t proprio);

  const std::filesystem::path pasta_;
  const std::filesystem::path arquivo_;
  const std::function<void(const std::string&)> ao_falhar_;
  const LimitesRegistro limites_;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> fila_;
  std::vector<std::string> segredos_;
  std::uint64_t postas_ = 0, gravadas_ = 0;
  bool fim_ = false;

  // Writer thread only.
  std::FILE* f_ = nullptr;
  bool parado_ = false;
  std::uintmax_t tamanho_ = 0;

  std::thread thread_;
};

}  // namespace darevuze
