#pragma once

// The trip planner's texts: the airports to choose from, today's date in
// Brasília, the rows of the results tree and the booking question. Pure: any
// thread.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "site/mensagens.h"

namespace darevuze::ui {

struct AeroportoEscolha {
  std::string icao, cidade;
  std::string rotulo() const { return cidade + " — " + icao; }
};

// The airports in `ordem` (the order of the site's list; codes missing there
// follow in code order), sorted by city comparing code points, so a city with an
// accented capital sorts after every plain "Z"; one city keeps the list's order.
std::vector<AeroportoEscolha> aeroportos_escolha(const std::vector<std::string>& ordem,
                                                 const std::map<std::string, std::string>& cidades);

// "%Y-%m-%d" of the UTC instant minus 3 hours.
std::string data_brasilia(double epoch_utc);

// "direto", "com escala", "1 conexão", "{n} conexões".
std::string tipo_viagem(const site::Viagem& v);

// One row of the results tree: a trip ("{i}") or, under it, a leg ("{i}.{k}").
inline constexpr std::size_t COLUNAS_VIAGENS = 4;
struct LinhaViagem {
  std::string id;
  std::string pai;  // the trip's id for a leg row, empty for a trip row
  std::array<std::string, COLUNAS_VIAGENS> celulas;
  std::vector<std::string> tags;
};
std::vector<LinhaViagem> linhas_viagens(const std::vector<site::Viagem>& viagens);

// The status line after a search.
std::string status_busca(std::size_t viagens);

// The trip a selected row books: the number before the first "." of its id.
std::optional<std::size_t> viagem_da_linha(const std::string& id, std::size_t viagens);

std::string pergunta_viagem(const site::Viagem& v);
std::vector<site::ItemReserva> itens_viagem(const site::Viagem& v);

}  // namespace darevuze::ui
