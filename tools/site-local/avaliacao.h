#pragma once

#include <optional>
#include <string>
#include <vector>

namespace darevuze::site_local {

inline constexpr int NOTA_APROVACAO = 70;

struct EventoNota {
  std::string texto;
  long long penalidade = 0;
};

struct Avaliacao {
  int nota = 100;
  std::string status;  // "aprovado" or "pendente"
  std::vector<std::string> observacoes;
};

// The same rule the pilot sees as the predicted score: 100 minus every event's
// penalty and the landing penalty, not below 0. From 70 up the flight is
// approved; below it waits for the administration.
Avaliacao avaliar(const std::vector<EventoNota>& eventos, std::optional<long long> taxa_pouso_fpm);

}  // namespace darevuze::site_local
