#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/diario_voo.h"
#include "flight/fila.h"
#include "site/site.h"
#include "sources/fontes.h"
#include "tracker/rastreador.h"

namespace darevuze::voo {

inline constexpr int ENVIO_S = 30;
inline constexpr int AQUECIMENTO = 5;
inline constexpr int VAZIAS_PARA_RECONECTAR = 20;
inline constexpr int SALVAR_S = 10;

// The log line of a tracker event: "⚠ " for an alert, else "• ", the text, and
// "  (-{penalidade})" when it costs points. Any thread.
std::string linha_evento(const rastreio::Evento& e);

// The worker of one flight: reads the source once per second, feeds the tracker,
// uploads every ENVIO_S and saves the resume file every SALVAR_S seconds.
//
// Always owned by a std::shared_ptr: the thread started by iniciar() is detached
// and keeps its own reference, so a worker stuck in a read or an upload when the
// window gives up waiting neither blocks the end of the program nor outlives the
// objects it uses. Everything the thread touches is inside this object, apart
// from the clock, which must outlive the process's last worker (the system clock
// and a test's clock both do).
class Voo : public std::enable_shared_from_this<Voo> {
 public:
  // `registro` is a resume record; without it the flight starts afresh. With a
  // logbook, the start (or resume) is handed to it here, completed from `inicio`
  // (pilot and aircraft type), and every tracker step after it.
  Voo(site::Site site, Json info, std::unique_ptr<fontes::Fonte> fonte,
      std::shared_ptr<FilaMensagens> saida, std::optional<Json> registro = std::nullopt,
      const Relogio& relogio = relogio_sistema(), std::filesystem::path arq_voo = {},
      std::shared_ptr<DiarioVoo> diario = nullptr, InicioDiario inicio = {});

  Voo(const Voo&) = delete;
  Voo& operator=(const Voo&) = delete;

  // Runs `run` on a detached thread of its own; later calls do nothing. Any thread.
  void iniciar();
  // The loop; returns once `parar` is set, after the final save. Worker thread
  // (public so that tests and the benchmark drive it on a thread of their own).
  void run();
  // True when `run` has returned within `s` seconds of real time. Any thread.
  bool esperar_fim(double s);
  // Any thread.
  bool terminou() const;
  // Whether iniciar() has started the thread. Any thread.
  bool iniciado() const { return iniciado_.load(); }

  // Uploads what the site has not yet accepted; false when the attempt failed.
  // Any thread; uploads never overlap.
  bool enviar();
  // Builds the resume record and hands it to the flight's writer, which writes
  // it on a thread of its own: the worker never waits on the disk. One write at
  // a time; a record handed over while one is written replaces any still
  // waiting (the latest wins). Nothing is written once the flight has been
  // ended. Worker thread.
  void salvar();
  // Waits until every record handed over so far is written or given up. The
  // worker's end waits for it, so that its final save is on the disk; tests.
  void esperar_gravacao();
  // The flight is over for the resume file: no save writes it any more, whatever
  // the worker is still doing. `apagar` deletes the file (sent, cancelled),
  // after a write under way if there is one; without it the last complete save
  // stays for the next start (closed). Never waits for the disk's writer. Any
  // thread; only the first call counts.
  void encerrar_arquivo(bool apagar);
  // Posts ("log", texto). Any thread.
  void log(const std::string& texto);

  const site::Site site;
  const Json info;
  const std::shared_ptr<FilaMensagens> saida;
  const Json voo_id;
  // This flight in the logbook: the site's address the flight was opened on
  // (a resumed flight keeps its record's) and the id's text. The resume file
  // names the same address, so that every resume continues one record.
  const ChaveDiario chave_diario;

  // Set from any thread to end the flight; wakes every wait of the worker.
  Parada parar;
  // Guards r, amostra and the two counters. Never held across a site call, a
  // file write or a wait.
  mutable std::mutex trava;
  rastreio::Rastreador r;
  std::optional<rastreio::Amostra> amostra;
  long long enviados_pos = 0;
  long long enviados_ev = 0;
  // Monotonic time (Relogio::monotono) of the last upload that counted; minus
  // infinity until then. Written only by uploads, under the upload lock.
  std::atomic<double> ult_envio{-std::numeric_limits<double>::infinity()};

  // Besides its log line, a failed save posts ("disco", {"ok": false, "motivo":
  // the reason}) when the saves were working, and the next save that works
  // posts ("disco", {"ok": true}): the window says the flight is unprotected.
  // Called on the writer's thread after each save that reached the disk, with
  // the record written. Set before iniciar(); tests and tools watch saves with it.
  std::function<void(const Json&)> ao_salvar;
  // Writes the resume file, on the writer's thread; gravar_atomico when empty.
  // Set before iniciar(); tests watch the locks, or hold the disk, with it.
  std::function<void(const std::filesystem::path&, std::string_view)> gravar;

 private:
  void _reconectar(const std::string& motivo);
  void _postar(std::string tipo, Json carga = nullptr);
  bool _esperar(double s);
  void _ciclo(double& anterior);

  std::unique_ptr<fontes::Fonte> fonte_;
  const Relogio& relogio_;
  const std::shared_ptr<DiarioVoo> diario_;
  const std::filesystem::path arq_voo_;
  std::mutex trava_envio_;  // taken before trava, never inside it

  // The resume file's writer. Its lock guards the fields below and is held only
  // for instants, never across a write, and never with trava.
  struct Escrita {
    std::string texto;
    std::optional<Json> registro;  // for ao_salvar
  };
  void _entregar(Escrita e);
  void _escritor();
  std::mutex trava_escrita_;
  std::condition_variable cv_escrita_;
  std::optional<Escrita> pendente_;
  bool escrevendo_ = false;
  bool escritor_vivo_ = false;
  bool arquivo_encerrado_ = false;
  bool apagar_arquivo_ = false;
  // The writer's own: whether the last write failed, so that the window hears
  // of each change once.
  bool falhou_ = false;

  // The worker thread's own state. Monotonic, like ult_envio.
  double ult_salvo_ = -std::numeric_limits<double>::infinity();
  // The JSON of the events and positions already saved once: the lists only
  // grow at their end, so each save converts just the new entries.
  Json salvos_ev_ = Json::array();
  Json salvos_pos_ = Json::array();
  bool conectado_ = false;
  int aquecendo_ = 0;
  int vazias_ = 0;

  std::atomic<bool> iniciado_{false};
  Parada fim_;
};

}  // namespace darevuze::voo
