#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace darevuze {

// The reason of a failed disk operation for the pilot: our words for the
// errors a pilot can act on, then the system's own in parentheses
// ("disco cheio (No space left on device)"); other errors in the system's words.
std::string motivo_disco(int codigo_errno);

// A disk operation as the fault-injection seam sees it.
enum class OperacaoDisco {
  criar,        // a file created or opened for writing
  ler,          // a file opened or read
  escrever,     // bytes written
  descarregar,  // fsync / FlushFileBuffers
  renomear,     // a file replaced or moved aside
};

// The fault-injection seam of every file the program writes or reads back
// (gravar_atomico, the resume check, the configuration, the logbook through
// its SQLite file layer). A test installs a function that is asked before each
// operation and answers 0 to let it run, or an errno value (ENOSPC, EROFS,
// EACCES, EIO…) to make it fail as the disk would; it may also block, as a slow
// disk does. `bytes` is the size of a write, else 0. Called on the thread doing
// the operation, possibly several at once. Empty (the default, and always in
// the program) means no injection and costs one atomic load per operation.
using InjetorDisco =
    std::function<int(OperacaoDisco op, const std::filesystem::path& arquivo, std::size_t bytes)>;
void injetar_falhas_disco(InjetorDisco injetor);
// The injector's answer for one operation; 0 without one. Any thread.
int falha_injetada(OperacaoDisco op, const std::filesystem::path& arquivo, std::size_t bytes = 0);
// Whether an injector is installed now.
bool falhas_injetadas();

}  // namespace darevuze
