#pragma once

#include <QString>
#include <functional>

// Background tasks live in flight/ without Qt, shared by the window and the
// flight lifecycle; the window's pages name the task result from here.
#include "flight/tarefas.h"

namespace darevuze::ui {

using voo::ResultadoTarefa;

// The window's log as a page gets it: one line, which the shell stamps with the
// time and also shows in the status bar. Window thread only.
using Registrar = std::function<void(const QString& texto)>;

}  // namespace darevuze::ui
