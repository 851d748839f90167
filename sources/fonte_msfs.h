#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sources/fontes.h"
#include "sources/processos_sim.h"
#include "sources/simconnect.h"

namespace darevuze::fontes {

// A simulation variable read by FonteMSFS: request key, SimConnect name, unit.
struct VarSim {
  std::string_view chave;
  std::string_view variavel;
  std::string_view unidade;
};

// Names and units exactly as SimConnect publishes them; order is the read order.
inline constexpr std::array<VarSim, 18> VARS{{
    {"lat", "PLANE LATITUDE", "Degrees"},
    {"lon", "PLANE LONGITUDE", "Degrees"},
    {"alt_ft", "PLANE ALTITUDE", "Feet"},
    {"agl_ft", "PLANE ALT ABOVE GROUND", "Feet"},
    {"ias_kt", "AIRSPEED INDICATED", "Knots"},
    {"gs_kt", "GROUND VELOCITY", "Knots"},
    {"proa", "PLANE HEADING DEGREES TRUE", "Degrees"},
    {"vs_fpm", "VERTICAL SPEED", "Feet per minute"},
    {"no_chao", "SIM ON GROUND", "Bool"},
    {"freio_estac", "BRAKE PARKING POSITION", "Bool"},
    {"luz_pouso", "LIGHT LANDING", "Bool"},
    {"comb_lb", "FUEL TOTAL QUANTITY WEIGHT", "Pounds"},
    {"toque_fps", "PLANE TOUCHDOWN NORMAL VELOCITY", "Feet per second"},
    {"slew", "IS SLEW ACTIVE", "Bool"},
    {"taxa_sim", "SIMULATION RATE", "Number"},
    {"motor1", "GENERAL ENG COMBUSTION:1", "Bool"},
    {"motor2", "GENERAL ENG COMBUSTION:2", "Bool"},
    {"pushback", "PUSHBACK STATE", "Enum"},
}};

// Without any of these a reading is incomplete.
inline constexpr std::array<std::string_view, 9> ESSENCIAIS{
    "lat", "lon", "alt_ft", "agl_ft", "ias_kt", "gs_kt", "vs_fpm", "no_chao", "proa"};

inline constexpr double LB_PARA_KG = 0.45359237;

// Refresh age asked of every data request.
inline constexpr std::chrono::milliseconds IDADE_PEDIDO{200};

// Real flights: reads MSFS through SimConnect, bound only inside `conectar`,
// so that the program runs where SimConnect does not exist. Worker thread only.
class FonteMSFS final : public Fonte {
 public:
  // `processos` tells, when a connect fails, whether the simulator runs as
  // administrator while this program does not.
  explicit FonteMSFS(AbrirSimConnect abrir = abrir_simconnect,
                     std::shared_ptr<Processos> processos = processos_sistema());
  ~FonteMSFS() override;
  FonteMSFS(const FonteMSFS&) = delete;
  FonteMSFS& operator=(const FonteMSFS&) = delete;

  // A new connection and new requests every time; throws ErroFonte, or
  // ErroInstalacao with SIM_ADMINISTRADOR when the simulator runs elevated and
  // this program does not (the pilot must mend that, not wait).
  void conectar() override;
  // A sample, nullopt while loading or in a menu, ErroFonte when the simulator is gone.
  std::optional<Amostra> ler() override;
  void desconectar() noexcept override;
  std::string nome_sim() const override { return "MSFS"; }
  // The connection's notices, each text once for the whole flight, even across
  // reconnects.
  std::vector<std::string> avisos() override;

 private:
  void _colher_avisos() noexcept;

  AbrirSimConnect abrir_;
  std::shared_ptr<Processos> processos_;
  std::unique_ptr<SimConnect> conexao_;
  std::array<int, VARS.size()> pedidos_{};  // request id per row of VARS
  std::vector<std::string> avisos_;
  std::set<std::string> ja_avisados_;
};

}  // namespace darevuze::fontes
