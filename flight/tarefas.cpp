/*
 * Drains the task results, then the flight's messages; a handler that throws is reported through
 * `falhou` and the next item still gets its turn.
 */
#include "flight/tarefas.h"

namespace darevuze::voo {

namespace {

// Runs one handler; a failure is reported and never stops the pass.
template <typename F>
void protegido(F&& f, const std::function<void(const std::string&)>& falhou) {
  try {
    f();
  } catch (const std::exception& e) {
    falhou(e.what());
  } catch (...) {
    falhou("falha inesperada");
  }
}

}  // namespace

void Tarefas::bombear(const std::function<void(ResultadoTarefa&)>& tratar,
                      const std::function<std::shared_ptr<FilaMensagens>()>& saida_voo,
                      const std::function<void(const Mensagem&)>& mensagem,
                      const std::function<void(const std::string&)>& falhou) const {
  while (auto r = fila->tirar()) {
    if (r->vigente && !r->vigente()) {
      // An outdated success runs `falha` in place of `tratar`; an outdated failure still reaches
      // `tratar`, marked quiet and without its code.
      if (r->ok) {
        if (r->falha) protegido(r->falha, falhou);
      } else {
        r->quieto = true;
        r->codigo.reset();
        protegido([&] { tratar(*r); }, falhou);
      }
    } else {
      protegido([&] { tratar(*r); }, falhou);
    }
    // Lowered only after the handler, so a task counts while its result is handled.
    if (r->em_curso) --*r->em_curso;
  }
  // Asked again each turn: handling a message may change which queue is current.
  while (const auto saida = saida_voo()) {
    auto m = saida->tirar();
    if (!m) break;
    protegido([&] { mensagem(*m); }, falhou);
  }
}

}  // namespace darevuze::voo
