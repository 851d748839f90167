#pragma once

#include <functional>
#include <optional>
#include <string>

namespace darevuze::ui {

// What a background task leaves in the window's task queue.
struct ResultadoTarefa {
  bool ok = false;
  // "ok": the success handler already bound to the task's result.
  std::function<void()> sucesso;
  // "erro": the message, the failure handler (may be empty), the quiet flag and
  // the HTTP status when the error was a site error carrying one.
  std::string mensagem;
  std::function<void()> falha;
  bool quieto = false;
  std::optional<int> codigo;
};

}  // namespace darevuze::ui
