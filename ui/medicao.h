#pragma once

#include <QStringList>

namespace darevuze::ui {

// "--medir-voo" (with "--teste"): flies one test flight unattended, for measuring
// the program's CPU and memory (bench/medir_voo.sh). Once the profile is loaded it
// opens the mini panel, starts the first reservation, shows the flight page,
// sends the report at the arrival and quits. Every box is answered "yes" and
// written to the standard output, like the markers the script waits for:
// "medir: pid N", "medir: voo iniciado", "medir: chegada", "medir: enviado".
// Returns the exit code. Window thread only.
int medir_voo(const QStringList& argumentos);

}  // namespace darevuze::ui
