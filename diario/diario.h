#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "diario/banco_diario.h"
#include "flight/diario_voo.h"

namespace darevuze::diario {

// Readings per block: ten minutes of flight.
inline constexpr std::size_t LEITURAS_POR_BLOCO = 600;
// The longest a step waits before a transaction is asked for, in flight time and
// in real time. Under 30 s so that, with the writer's own delay, a crash costs
// the logbook at most 30 s of flight.
inline constexpr double PERIODO_S = 20;

// The pilot's logbook: takes what the flight hands over and writes it on a
// thread of its own, one transaction at least every PERIODO_S seconds and at
// once for a flight's start, report, answer, cancel or close. The file is opened
// with the first item handed over (a flight, or `sincronizar` before a read),
// not at construction. A logbook that SQLite finds damaged when it opens or in
// this run's first transaction is set aside (a line in the log) and a new one
// takes what was handed over; a first transaction that held only flights'
// starts counts as part of the next. A logbook that cannot be written (a full
// disk, a folder turned read-only, an I/O error) is logged once and tried again
// at every turn, reopened if need be, with everything handed over since its
// last commit, until the disk takes it; the line when it works again says so.
// Only a logbook of a newer version, or damage found after this run wrote
// readings into it, switches it off for the run. The flight never waits for it
// and never sees its failures.
//
// The hand-over never waits while a flight is open: an item is linked into a
// lock-free list, and the writer is woken without waiting for its lock, so a
// writer that compresses, writes or is descheduled never holds up the flight's
// thread. Such a wake-up can come while the writer decides to sleep; it then
// looks again within a second. With no flight open the writer sleeps until it
// is asked for something, and whoever asks (the window's start of a flight or
// its `sincronizar`) takes its lock for the instant needed to wake it.
class Diario final : public voo::DiarioVoo {
 public:
  // `log` gets each line for the pilot's log, on the writer thread.
  explicit Diario(std::filesystem::path arquivo, std::function<void(const std::string&)> log = {});
  // Writes what is pending and ends the writer.
  ~Diario() override;
  Diario(const Diario&) = delete;
  Diario& operator=(const Diario&) = delete;

  void comecou(voo::InicioDiario inicio) override;
  void passo(const voo::ChaveDiario& chave, voo::PassoDiario passo) override;
  void relatorio(const voo::ChaveDiario& chave, Json relatorio, double agora) override;
  void resposta(const voo::ChaveDiario& chave, Json resposta) override;
  void cancelado(const voo::ChaveDiario& chave) override;
  void nao_enviado(const voo::ChaveDiario& chave) override;

  // Waits until everything handed over before the call (by this thread, or by
  // another before it and seen by this one) is committed or given up. Any
  // thread but a flight's.
  void sincronizar();
  // Replaces the log line receiver; an empty one silences it. Any thread.
  void definir_log(std::function<void(const std::string&)> log);
  // False while the logbook cannot be written (it is being retried), and once
  // it is off. Any thread.
  bool gravando() const;
  // The site's history: the flights it filed (key, status and grade as the
  // history shows them). A flight this logbook left "em andamento" or "não
  // enviado" (its answer lost with a crash or a failed write) is recorded as
  // sent with that status and grade. Any thread.
  void avaliados(std::vector<std::pair<voo::ChaveDiario, Json>> voos);
  const std::filesystem::path& arquivo() const { return arquivo_; }
  // What the logbook page should say besides the list: the last logbook set
  // aside this run (and where), or that it cannot be written now; empty when
  // all is well. Any thread.
  std::string situacao() const;

 private:
  struct Passo {
    voo::ChaveDiario chave;
    voo::PassoDiario p;
  };
  struct Relatorio {
    voo::ChaveDiario chave;
    Json relatorio;
    double agora;
  };
  struct Resposta {
    voo::ChaveDiario chave;
    Json resposta;
  };
  struct Situacao {
    voo::ChaveDiario chave;
    const char* situacao;
  };
  // Asked for by sincronizar: done once the batch holding it is committed.
  struct Marca {
    unsigned long long n;
  };
  struct Avaliados {
    std::vector<std::pair<voo::ChaveDiario, Json>> voos;
  };
  using Item =
      std::variant<voo::InicioDiario, Passo, Relatorio, Resposta, Situacao, Marca, Avaliados>;
  struct No {
    Item item;
    No* prox = nullptr;
  };

  // Any thread, without a lock.
  void _por(Item item, bool urgente);
  void _acordar();
  // Writer thread: everything handed over so far, in the order it came.
  std::vector<Item> _tirar();
  void _desligar();
  void _escrever();
  void _abrir();
  void _recomecar();
  void _gravar(std::vector<Item>& itens);
  void _falhou(std::vector<Item>& itens, const std::string& motivo);
  void _transacao(std::vector<Item>& itens);
  void _aplicar(Item& item);
  Gravacao* _gravacao(const voo::ChaveDiario& chave);
  // The block is to be packed whole at its next write.
  static void _fechar_pecas(Gravacao& g);
  // The flight ended: its open block is packed whole in this transaction.
  void _fechar_bloco(const voo::ChaveDiario& chave);
  std::optional<long long> _id(const voo::ChaveDiario& chave) const;
  void _log(const std::string& linha);

  const std::filesystem::path arquivo_;

  // The hand-over: a list pushed at its head by any thread, taken whole by the writer.
  std::atomic<No*> topo_{nullptr};
  // A commit is wanted now. The writer sleeps on cv_ under m_, which a flight's
  // thread only ever tries to take.
  std::atomic<bool> pedido_{false};
  std::atomic<bool> parar_{false};
  // The writer sleeps with no flight open and nothing pending: a request takes
  // m_ to wake it, as that sleep has no poll to catch a missed wake-up.
  std::atomic<bool> ocioso_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<bool> desligado_{false};
  // The last transaction failed; its items wait in retidos_ for the next turn.
  std::atomic<bool> falhando_{false};
  // Flight time of the step that last asked for a commit.
  std::atomic<double> ult_urgente_{-1e300};
  std::atomic<unsigned long long> marcas_{0};

  std::mutex m_feito_;  // guards feito_; sincronizar waits on it, never the flight
  std::condition_variable cv_feito_;
  unsigned long long feito_ = 0;  // the last Marca committed or given up

  std::function<void(const std::string&)> log_;
  mutable std::mutex m_log_;  // also guards posto_de_lado_ and falha_
  std::string posto_de_lado_;
  std::string falha_;

  // The writer thread's own.
  std::unique_ptr<BancoDiario> banco_;
  // Handed over since the last commit, when that failed: tried again first.
  std::vector<Item> retidos_;
  // The file was opened once this run: a reopen after a failure leaves the
  // flights in progress as they are.
  bool ja_abriu_ = false;
  // More than flights' starts of this run is in the file: damage found later is
  // not set aside. Until then the starts committed are kept, to go into a new one.
  bool confirmou_ = false;
  std::vector<voo::InicioDiario> so_inicios_;
  std::map<voo::ChaveDiario, Gravacao> gravacoes_;
  std::map<voo::ChaveDiario, voo::InicioDiario> inicios_;
  // Flights started and not yet reported, cancelled or left unsent.
  std::set<voo::ChaveDiario> abertos_;
  std::thread escritor_;
};

}  // namespace darevuze::diario
