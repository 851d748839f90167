#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace darevuze::fontes {

// One open connection to the running simulator: the few operations FonteMSFS
// needs of SimConnect. Opening is the factory below. Failures are thrown (ErroFonte
// from the platform's implementation). Worker thread only, like the source
// that owns it.
class SimConnect {
 public:
  virtual ~SimConnect() = default;

  // Registers a data request for one simulation variable in the given unit;
  // a later read returns a value at most about `idade` old. Returns the
  // request's id for `valor`. Every request comes before the first read.
  virtual int pedir(const std::string& variavel, const std::string& unidade,
                    std::chrono::milliseconds idade) = 0;

  // Latest value of a request; nullopt while the simulator has delivered none,
  // or none recently enough (a simulator that stopped sending). The values read
  // after an `encerrado` all come from one simulator frame, the newest that
  // call found.
  virtual std::optional<double> valor(int pedido) = 0;

  // True once the simulator has ended the connection, or the connection broke;
  // it stays true.
  virtual bool encerrado() = 0;

  // Notices for the pilot's log gathered since the last call, such as a
  // variable the simulator refused.
  virtual std::vector<std::string> avisos() { return {}; }

  // Closes the connection; the object is not used afterwards.
  virtual void fechar() = 0;
};

// Opens a new connection; throws when no simulator can be reached.
using AbrirSimConnect = std::function<std::unique_ptr<SimConnect>()>;

// The platform's implementation. On Windows it loads SimConnect.dll at run time;
// elsewhere it always throws. A missing or unusable library is ErroInstalacao,
// anything else ErroFonte. Worker thread.
std::unique_ptr<SimConnect> abrir_simconnect();

// For the support package: whether SimConnect.dll lies where the program loads
// it from, and its file version. Any thread.
std::string descrever_simconnect();

}  // namespace darevuze::fontes
