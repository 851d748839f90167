#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/diario_voo.h"
#include "flight/tarefas.h"
#include "flight/voo.h"
#include "site/mensagens.h"
#include "sources/fontes.h"

namespace darevuze::voo {

// The longest the window waits for a stopping worker.
inline constexpr double ESPERA_FIM_S = 3;
// Uploads tried by the finishing task before the report goes out, and the pause
// after each failed one.
inline constexpr int TENTATIVAS_ENVIO = 3;
inline constexpr double PAUSA_ENVIO_S = 2;

// The flight as the window sees it.
enum class EstadoVoo {
  sem_voo,       // program start; a flight ended
  iniciando,     // start confirmed, the start task runs
  em_andamento,  // a worker flies (new or resumed)
  encerrando,    // finish confirmed, worker told to stop, the finishing task runs
  falha_envio,   // the finishing task failed: the stopped worker stays the flight
};

// What the rest of the window may know of the flight: read through
// ControleVoo::ciclo(), announced to ControleVoo::ao_mudar.
struct CicloVoo {
  EstadoVoo estado = EstadoVoo::sem_voo;
  Json voo_id;   // the site's id of the flight; null while none (or starting)
  Json reserva;  // id of the reservation being flown; null when none or unknown
  // Starting or flying: the account and the reservation belong to the flight.
  bool ocupado() const { return estado != EstadoVoo::sem_voo; }
};

// Whether the start, send and cancel buttons are enabled.
struct BotoesVoo {
  bool iniciar = true;
  bool enviar = false;
  bool cancelar = false;
  bool operator==(const BotoesVoo&) const = default;
};
BotoesVoo botoes(EstadoVoo estado);

// ICAO code -> (latitude, longitude).
using Aeroportos = std::map<std::string, std::pair<double, double>>;

// What the lifecycle needs of the window that hosts it. Window thread only.
class AnfitriaoVoo {
 public:
  virtual ~AnfitriaoVoo() = default;
  // The site client current now; absent while signed out.
  virtual std::shared_ptr<const site::Site> site() const = 0;
  virtual const Aeroportos& aeroportos() const = 0;
  // The reservation selected on the home page.
  virtual std::optional<site::Reserva> reserva_selecionada() const = 0;
  // The flight page's comment, as typed.
  virtual std::string comentario() const = 0;
  // Boxes titled "Darevuze"; lines are separated by "\n". A yes/no question
  // answers `padrao_sim` on Enter; Escape always answers no. The box runs the
  // event loop: timers, task results and worker messages are handled while it
  // is open.
  virtual bool perguntar(const std::string& texto, bool padrao_sim) = 0;
  virtual void informar(const std::string& texto) = 0;
  virtual void erro(const std::string& texto) = 0;
  virtual void log(const std::string& texto) = 0;
  virtual void ir(const std::string& pagina) = 0;
  // Reloads the profile and the reservations.
  virtual void conectar() = 0;
  virtual void botoes(const BotoesVoo& b) = 0;
  // The flight page, footer and mini panel at the start of a flight (new or
  // resumed) and at its end.
  virtual void voo_iniciado(const Json& info) = 0;
  virtual void voo_encerrado() = 0;
  // The site's grade of the flight just sent, before it ends.
  virtual void voo_avaliado(const site::RespostaFim&) {}
  // The signed-in pilot's code, for the logbook; empty when unknown.
  virtual std::string piloto() const { return {}; }
};

struct OpcoesControle {
  bool teste = false;                // the test flight replaces the simulator
  bool falhas = false;               // a new test flight injects its gaps and drop; needs `teste`
  const Relogio* relogio = nullptr;  // the system clock when null
  std::filesystem::path arq_voo;     // the resume file; site::ARQ_VOO() when empty
  // Builds the simulator's source; FonteMSFS when empty. Any thread.
  std::function<std::unique_ptr<fontes::Fonte>()> simulador;
  // The pilot's logbook; nothing is logged when null.
  std::shared_ptr<DiarioVoo> diario;
  // Waits at most `s` seconds for a stopped worker to end; true when it did.
  // Voo::esperar_fim when empty; tests decide when their worker ends.
  std::function<bool(Voo& voo, double s)> esperar_fim;
};

// Starts, finishes, cancels, closes and resumes the flight of the window that
// hosts it. Holds the flight in progress. Window thread only, except where said.
class ControleVoo {
 public:
  ControleVoo(AnfitriaoVoo& anfitriao, Tarefas tarefas, OpcoesControle opcoes = {});
  // Sets the stop flag of a worker still flying; does not wait.
  ~ControleVoo();
  ControleVoo(const ControleVoo&) = delete;
  ControleVoo& operator=(const ControleVoo&) = delete;

  // The flight's worker while a flight is in progress (starting excluded).
  const std::shared_ptr<Voo>& voo() const { return voo_; }
  // The flight-start info of the current or last flight.
  const Json& info_voo() const { return info_voo_; }
  EstadoVoo estado() const { return ciclo_.estado; }
  const CicloVoo& ciclo() const { return ciclo_; }
  // Called after every change of ciclo(), after the host's buttons. Window thread.
  void ao_mudar(std::function<void(const CicloVoo&)> f);
  std::filesystem::path arq_voo() const;

  // "Cancelar reserva": refused while a flight is starting or flying (its
  // reservation and its account are taken), asked, asked about again after the
  // box, then sent with the window's client. `fim` runs once the call has its
  // answer. False when nothing was sent.
  bool cancelar_reserva(const site::Reserva& r, std::function<void()> fim = {});

  // Start the selected reservation's flight.
  void iniciar();
  // The positions of two airports from `tabela`, or from the site's airport list
  // when the table is empty. Throws a Portuguese message for a missing code.
  // Any thread (it calls the site when the table is empty).
  static std::pair<fontes::Coord, fontes::Coord> _coords(const std::string& origem,
                                                         const std::string& destino,
                                                         Aeroportos tabela, const site::Site* site);
  // Set up a started or resumed flight. `cliente` is the site client the flight
  // uses for every call to its end (the one the start task used); the window's
  // current one when null. `tipo` is the reservation's aircraft type, for the
  // logbook. Never replaces a flight in progress: with a worker already flying
  // it throws and changes nothing.
  void _comecou(Json info, std::unique_ptr<fontes::Fonte> fonte,
                std::optional<Json> registro = std::nullopt,
                std::shared_ptr<const site::Site> cliente = nullptr, std::string tipo = "");
  // Takes a worker built elsewhere as the flight in progress, without starting
  // it: for the tools and tests that feed a worker by hand. Throws with a flight
  // here.
  void _assumir(std::shared_ptr<Voo> w, Json info);
  // Finish and send the flight.
  void encerrar();
  // Show the site's grade and end the flight.
  void _enviado(const site::RespostaFim& resposta);
  // Cancel the flight: it ends here at once, whatever the site answers.
  void cancelar();
  // End the flight locally: stop and drop the worker, delete the resume file
  // (which no late save of the worker brings back).
  void _fim_voo();
  // The window's close request: false keeps the window open. With a flight, the
  // worker is stopped and the resume file stays for the next start, as the
  // worker's last save left it.
  bool fechar();
  // After each connect: offers to continue the flight of the resume file.
  void _verificar_voo_salvo(const std::optional<site::VooAberto>& aberto);

 private:
  void _mudar(EstadoVoo e, Json reserva = nullptr);
  bool _esperar_fim(Voo& w) const;
  std::unique_ptr<fontes::Fonte> _simulador() const;

  AnfitriaoVoo& a_;
  Tarefas tarefas_;
  OpcoesControle o_;
  const Relogio& relogio_;
  CicloVoo ciclo_;
  std::vector<std::function<void(const CicloVoo&)>> observadores_;
  std::shared_ptr<Voo> voo_;
  // The site client of the flight in progress: every call of the flight uses it.
  std::shared_ptr<const site::Site> cliente_;
  Json info_voo_;
  // The flight's last word to the site: the report, or the cancel. The two
  // background calls take `trava` in turn, so that no cancel goes out once the
  // site has graded the flight; `avaliado` is read by the window thread without it.
  struct Desfecho {
    std::mutex trava;
    std::atomic<bool> avaliado{false};
  };
  std::shared_ptr<Desfecho> desfecho_;
  // Reservations whose cancel call is on its way: not started meanwhile.
  std::set<std::string> cancelando_;
  // The last unreadable resume file's message shown in a box: told once, logged
  // at every connect.
  std::string ilegivel_avisado_;
};

// "Voo enviado! Nota {nota} — {situação}", then one "\n• {remark}" per remark.
// Any thread.
std::string mensagem_envio(const site::RespostaFim& resposta);

}  // namespace darevuze::voo
