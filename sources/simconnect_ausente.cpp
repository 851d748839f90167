// Platforms without SimConnect: the simulator source builds, and fails to connect.
#ifndef _WIN32

#include "sources/fontes.h"
#include "sources/simconnect.h"

namespace darevuze::fontes {

std::unique_ptr<SimConnect> abrir_simconnect() {
  throw ErroInstalacao("SimConnect não disponível neste sistema (o MSFS só roda no Windows).");
}

std::string descrever_simconnect() {
  return "não existe neste sistema (só no Windows)";
}

}  // namespace darevuze::fontes

#endif
