/*
 * Turns trips and airports received from the site into the planner's texts, tree rows and booking
 * items. linhas_viagens() gives each row an id made from the trip's position in the list, and
 * viagem_da_linha() turns such an id back into that position. The caller must therefore keep the
 * same list, in the same order, for as long as its rows are in use. The functions keep no state
 * between calls.
 */
#include "ui/viagens.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "ui/horario_dia.h"
#include "ui/kit/formatos.h"

namespace darevuze::ui {

std::vector<AeroportoEscolha> aeroportos_escolha(
    const std::vector<std::string>& ordem, const std::map<std::string, std::string>& cidades) {
  std::vector<AeroportoEscolha> r;
  std::set<std::string> vistos;
  auto por = [&](const std::string& icao) {
    const auto it = cidades.find(icao);
    // A code without a city is skipped, and a repeated one keeps its first place. The second loop
    // then adds only the codes that `ordem` lacked.
    if (it != cidades.end() && vistos.insert(icao).second) r.push_back({icao, it->second});
  };
  for (const auto& icao : ordem) por(icao);
  for (const auto& [icao, cidade] : cidades) por(icao);
  // UTF-8 compared byte by byte orders as its code points do.
  std::stable_sort(r.begin(), r.end(),
                   [](const auto& a, const auto& b) { return a.cidade < b.cidade; });
  return r;
}

std::string data_brasilia(double epoch_utc) {
  using namespace std::chrono;
  // Rounding goes down, also before 1970: 7200 becomes -3600 after the 3 hours, and floor<days>
  // gives 1969-12-31, where truncation would give 1970-01-01.
  const sys_seconds t{seconds{static_cast<long long>(std::floor(epoch_utc)) - 3 * 3600}};
  const year_month_day d{floor<days>(t)};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

// The leg count is tested first because a single leg and a trip of several legs without a
// connection both have zero connections.
std::string tipo_viagem(const site::Viagem& v) {
  if (v.trechos.size() == 1) return "direto";
  if (v.conexoes == 0) return "com escala";
  if (v.conexoes == 1) return "1 conexão";
  return std::to_string(v.conexoes) + " conexões";
}

std::vector<LinhaViagem> linhas_viagens(const std::vector<site::Viagem>& viagens) {
  std::vector<LinhaViagem> r;
  for (std::size_t i = 0; i < viagens.size(); ++i) {
    const auto& v = viagens[i];
    LinhaViagem topo;
    topo.id = std::to_string(i);
    topo.celulas = {v.partida + " → " + v.chegada, hm(static_cast<double>(v.minutos)),
                    tipo_viagem(v), v.livre ? "" : "algum trecho não está livre"};
    topo.tags = {"viagem"};
    if (!v.livre) topo.tags.push_back("fechado");
    r.push_back(std::move(topo));
    for (std::size_t k = 0; k < v.trechos.size(); ++k) {
      const auto& t = v.trechos[k];
      LinhaViagem l;
      l.id = std::to_string(i) + "." + std::to_string(k);
      l.pai = std::to_string(i);
      // Shown only for a flight of several legs: leg 2 of 3 gives " (trecho 2/3)".
      const std::string pernas = t.pernas > 1 ? " (trecho " + std::to_string(t.perna) + "/" +
                                                    std::to_string(t.pernas) + ")"
                                              : "";
      const std::string estado =
          t.situacao == "livre" ? "" : "  (" + situacao_minuscula(t.situacao) + ")";
      // A leg fills just the last column; the other three stay empty, since route, duration and
      // type belong to the trip's row.
      l.celulas[3] = t.numero + pernas + "  " + t.origem + " " + t.partida_local + " → " +
                     t.destino + " " + hora_brasilia(t.chegada_local) + "  ·  " + t.matricula + " " +
                     nome_tipo(t.icao_tipo) + estado;
      if (t.situacao != "livre") l.tags = {"fechado"};
      r.push_back(std::move(l));
    }
  }
  return r;
}

std::string status_busca(std::size_t viagens) {
  if (viagens == 0) return "Nenhuma viagem hoje entre essas cidades (com até 2 trocas de avião).";
  return contagem(static_cast<long long>(viagens), "opção", "opções") +
         " hoje. Conexões de 40 min a 5 h nas bases. Dê dois cliques para reservar.";
}

// A leg's row leads to its whole trip: "3.1" and "3" both give 3 when there are at least 4 trips.
// An id such as "" or ".2" gives nothing.
std::optional<std::size_t> viagem_da_linha(const std::string& id, std::size_t viagens) {
  const std::string n = id.substr(0, id.find('.'));
  // Nine digits at most keep std::stoul in range, and the digits check keeps it from throwing or
  // accepting a sign.
  if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t i = std::stoul(n);
  if (i >= viagens) return std::nullopt;
  return i;
}

std::string pergunta_viagem(const site::Viagem& v) {
  return "Reservar a viagem " + hora_brasilia(v.partida + " → " + v.chegada) + " (" +
         contagem(static_cast<long long>(v.trechos.size()), "trecho", "trechos") +
         ")?\n\nVocê voa um trecho de cada vez pelo Darevuze.";
}

std::vector<site::ItemReserva> itens_viagem(const site::Viagem& v) {
  std::vector<site::ItemReserva> r;
  // One item per leg, in the trip's order, each with its own date, as legs of one trip may carry
  // different ones.
  for (const auto& t : v.trechos) r.push_back({t.numero, t.perna, t.data_voo});
  return r;
}

}  // namespace darevuze::ui
