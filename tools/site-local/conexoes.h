#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace darevuze::site_local {

// Changes of aircraft happen 40 min to 5 h after the arrival, at most twice.
inline constexpr int CONEXAO_MIN_MIN = 40;
inline constexpr int CONEXAO_MAX_MIN = 300;
inline constexpr int MAX_TROCAS = 2;

struct PernaBusca {
  std::string numero;
  int perna = 1;
  std::string data_voo;
  std::string origem, destino;
  double partida = 0, chegada = 0;  // epoch seconds
};

struct ViagemAchada {
  std::vector<std::size_t> pernas;  // indexes into the search's legs, in flying order
  int conexoes = 0;                 // changes of aircraft
};

// Every trip from origem to destino over the given legs: runs of consecutive legs
// of one flight, joined by changes of aircraft that respect the connection window.
// No trip passes an airport twice. Sorted by departure, then total time, then
// fewer changes.
std::vector<ViagemAchada> buscar_viagens(const std::vector<PernaBusca>& pernas,
                                         std::string_view origem, std::string_view destino);

}  // namespace darevuze::site_local
