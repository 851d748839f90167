#pragma once

// Background tasks live in flight/ without Qt, shared by the window and the
// flight lifecycle; the window's pages name the task result from here.
#include "flight/tarefas.h"

namespace darevuze::ui {

using voo::ResultadoTarefa;

}  // namespace darevuze::ui
