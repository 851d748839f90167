#pragma once

#include "ui/app.h"

namespace darevuze::ui {

// What a second copy started on the same pilot folder says before it ends.
inline constexpr const char* JA_ABERTO =
    "O Darevuze já está aberto.\n\nUse a janela que já está aberta: duas cópias ao mesmo tempo "
    "disputariam o mesmo voo.";

// What a copy says when the pilot folder cannot be locked at all (an error other
// than another copy holding it), before it ends.
inline constexpr const char* SEM_TRAVA =
    "O Darevuze não pode abrir: %1.\n\nSem essa trava, duas cópias abertas ao mesmo tempo "
    "poderiam gravar o mesmo voo.";

// The program from its start to its end, after the QApplication exists: one copy
// per pilot folder, then the main window until it closes. A second copy says
// JA_ABERTO, brings the first one's window forward where the platform allows,
// and ends before it reads the configuration, the resume file or the logbook,
// and before any call to the site; a folder that cannot be locked says
// SEM_TRAVA and ends the same way, with exit code 1. Returns the exit code.
// Window thread, once.
int rodar_programa(OpcoesApp opcoes);

}  // namespace darevuze::ui
