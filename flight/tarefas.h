#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "flight/fila.h"
#include "site/site.h"

namespace darevuze::voo {

// What a background task leaves in the task queue.
struct ResultadoTarefa {
  bool ok = false;
  // "ok": the success handler already bound to the task's result.
  std::function<void()> sucesso;
  // "erro": the message, the failure handler (may be empty; set on success too),
  // the quiet flag and the HTTP status when the error was a site error carrying one.
  std::string mensagem;
  std::function<void()> falha;
  bool quieto = false;
  std::optional<int> codigo;
  // The running count of the tasks that posted it; lowered once it is handled.
  std::shared_ptr<std::atomic<int>> em_curso;
  // Asked on the thread that drains the queue: false when the reply belongs to
  // something that has ended (a signed-out session). Empty: always current.
  std::function<bool()> vigente;
};

// Runs the body of a background task. The default starts a detached thread; a
// test runs each body on its own thread when it chooses, so that replies come
// in the order and at the time it picks.
using Executor = std::function<void(std::function<void()> corpo)>;

using FilaTarefas = Fila<ResultadoTarefa>;

// The window's background tasks: each runs once on a detached thread of its own
// and reports through one queue, which the window thread drains (`bombear`).
// Copies share the queue.
class Tarefas {
 public:
  explicit Tarefas(Executor executor = {})
      : fila(std::make_shared<FilaTarefas>()), executor_(std::move(executor)) {}

  const std::shared_ptr<FilaTarefas> fila;

  // Tasks started by em_thread whose result `bombear` has not handled yet: at 0
  // every reply has had its effect. Any thread.
  int em_curso() const { return em_curso_->load(); }

  // Runs `tarefa` on a detached thread and returns at once; its result or error
  // comes back through `fila`, and the handlers run on the thread that drains it.
  // The task must capture by value all it needs (the current site client among
  // them): nothing else is handed to it. With `vigente`, a reply it calls stale
  // when it is handled is dropped: the success handler never runs, the failure
  // handler does (it gives back what waited on the reply), and an error is only
  // logged, never shown nor taken as a refused key. Any thread.
  template <typename Tarefa, typename Sucesso>
  void em_thread(Tarefa tarefa, Sucesso sucesso, std::function<void()> falha = {},
                 bool quieto = false, std::function<bool()> vigente = {}) const;

  // One pass of the queue pump: every task result waiting, oldest first, goes to
  // `tratar` (a stale one as said at em_thread); then every message of the flight worker's queue
  // that `saida_voo` names goes to `mensagem`. `saida_voo` is asked again before each message, as
  // a handler may end the flight; messages of a dropped worker are never read.
  // A handler that throws is reported to `falhou` with its message and the pass
  // goes on. Window thread.
  void bombear(const std::function<void(ResultadoTarefa&)>& tratar,
               const std::function<std::shared_ptr<FilaMensagens>()>& saida_voo,
               const std::function<void(const Mensagem&)>& mensagem,
               const std::function<void(const std::string&)>& falhou) const;

 private:
  const std::shared_ptr<std::atomic<int>> em_curso_ = std::make_shared<std::atomic<int>>(0);
  Executor executor_;
};

template <typename Tarefa, typename Sucesso>
void Tarefas::em_thread(Tarefa tarefa, Sucesso sucesso, std::function<void()> falha, bool quieto,
                        std::function<bool()> vigente) const {
  using R = std::invoke_result_t<Tarefa&>;
  ++*em_curso_;
  auto corpo = [saida = fila, em_curso = em_curso_, tarefa = std::move(tarefa),
                sucesso = std::move(sucesso), falha = std::move(falha), quieto,
                vigente = std::move(vigente)]() mutable {
    ResultadoTarefa r;
    try {
      if constexpr (std::is_void_v<R>) {
        tarefa();
        r.sucesso = [sucesso]() mutable { sucesso(); };
      } else {
        auto v = std::make_shared<R>(tarefa());
        r.sucesso = [sucesso, v]() mutable { sucesso(*v); };
      }
      r.ok = true;
    } catch (const site::ErroSite& e) {
      r.mensagem = e.what();
      r.codigo = e.codigo;
    } catch (const std::exception& e) {
      r.mensagem = e.what();
    } catch (...) {
      r.mensagem = "falha inesperada";
    }
    // Kept also on success: a stale reply runs the failure handler instead.
    r.falha = std::move(falha);
    r.quieto = quieto;
    r.em_curso = std::move(em_curso);
    r.vigente = std::move(vigente);
    saida->por(std::move(r));
  };
  if (!executor_) {
    std::thread(std::move(corpo)).detach();
    return;
  }
  // std::function needs a copyable body; the task itself may not be.
  auto unico = std::make_shared<decltype(corpo)>(std::move(corpo));
  executor_([unico] { (*unico)(); });
}

}  // namespace darevuze::voo
