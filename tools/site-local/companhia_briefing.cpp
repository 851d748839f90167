// Companhia: the briefing of a reservation and the trips between two airports.
#include <algorithm>

#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/conexoes.h"
#include "tools/site-local/plano_simbrief.h"
#include "tools/site-local/tempo_local.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

// --- Briefing ---------------------------------------------------------------

Json Companhia::briefing(std::int64_t piloto, std::string_view id_texto) {
  // Runs before the lock is taken, since reading the id out of the path needs no database access.
  const std::int64_t id = id_caminho(id_texto, "Reserva " + recorte(id_texto) + " não encontrada.");
  auto trava = _travar();
  // _carreira and _reserva take no lock themselves, so they must run after _travar. _reserva
  // refuses with 404 when the reservation belongs to another pilot or is no longer active, which
  // ends the request before any plan is built.
  const Carreira car = _carreira(piloto);
  Json reserva = _reserva(piloto, id);
  const std::string origem = reserva["origem"];
  const std::string destino = reserva["destino"];
  const std::string tipo = reserva["icao_tipo"];

  Json j;
  j["reserva"] = reserva;
  std::string alternado;
  const bool tem_usuario = car.simbrief && !car.simbrief->empty();
  // The site reads the pilot's latest plan: by reservation, it is this leg's
  // plan, a plan left over from another leg, or none at all.
  const int caso = !tem_usuario ? -1 : static_cast<int>(id % 4);
  // Reservation 8 gives 8 % 4 = 0 and gets a matching plan, 6 gives 2 and gets the reversed leg, 7
  // gives 3 and gets none. The same id lands on the same case at every call.
  if (caso == 0 || caso == 1) {
    j["ofp"] = plano_simbrief({origem, destino, tipo, static_cast<unsigned>(id)});
    j["ofp_confere"] = true;
  } else if (caso == 2) {
    // The other leg: the reverse of this one, as if the pilot planned the way back.
    j["ofp"] = plano_simbrief({destino, origem, tipo, static_cast<unsigned>(id)});
    j["ofp_confere"] = false;
  } else {
    j["ofp"] = nullptr;
    j["ofp_confere"] = false;
    // The user is dereferenced only in the branch where tem_usuario has shown it to be present and
    // not empty.
    j["ofp_erro"] = tem_usuario
                        ? "Nenhum plano recente no SimBrief para o usuário " + *car.simbrief + "."
                        : std::string("Usuário do SimBrief não informado.");
  }
  // Without a plan this stays empty, and the loop below skips the empty code.
  if (j["ofp"].is_object()) alternado = j["ofp"]["alternado"];
  j["simbrief_usuario"] = opcional(car.simbrief);
  Json aeros = Json::array();
  for (const std::string& icao : {origem, destino, alternado}) {
    if (icao.empty()) continue;
    auto c = banco_.preparar("SELECT nome, cidade FROM aeroportos WHERE icao = ?");
    c.ligar(0, icao);
    // A code with no row in aeroportos is left out of the list, so the reply can hold fewer
    // entries than codes.
    if (c.passo()) aeros.push_back({{"icao", icao}, {"nome", c.texto(0)}, {"cidade", c.texto(1)}});
  }
  j["aeroportos"] = aeros;
  return j;
}

// --- Connections -----------------------------------------------------------

Json Companhia::conexoes(std::int64_t piloto, std::string_view origem_dada,
                         std::string_view destino_dado, std::string_view data) {
  const std::string origem = maiusculas(std::string(origem_dada));
  const std::string destino = maiusculas(std::string(destino_dado));
  // Both airports and the date are checked before the lock; the messages quote the text as
  // received, not the uppercased form.
  if (!aeroporto_semente(origem))
    recusar(400, "Aeroporto de origem desconhecido: " + recorte(origem_dada) + ".");
  if (!aeroporto_semente(destino))
    recusar(400, "Aeroporto de destino desconhecido: " + recorte(destino_dado) + ".");
  if (!ler_data(data)) recusar(400, "Data inválida: use AAAA-MM-DD.");
  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  auto linhas =
      _linhas("WHERE data_voo = ? ORDER BY partida_epoch, numero, perna", {std::string(data)});
  // busca is filled in the order of linhas, one entry per row, because the indices in v.pernas are
  // used below to read linhas. Filtering or sorting just one of the two would pair trips with the
  // wrong flights.
  std::vector<PernaBusca> busca;
  for (const auto& l : linhas)
    busca.push_back(
        {l.numero, l.perna, l.data_voo, l.origem, l.destino, l.partida_epoch, l.chegada_epoch});
  Json viagens = Json::array();
  for (const auto& v : buscar_viagens(busca, origem, destino)) {
    Json trechos = Json::array();
    bool livre = true;
    for (auto i : v.pernas) {
      const auto& l = linhas[i];
      const std::string sit = _situacao(piloto, l);
      // One leg that is not "livre", or whose type the pilot's rank does not include, makes the
      // whole trip not free. The trip is still listed, with each leg's own situation.
      livre = livre && sit == "livre" &&
              std::find(car.tipos.begin(), car.tipos.end(), l.icao_tipo) != car.tipos.end();
      trechos.push_back({{"numero", l.numero},
                         {"perna", l.perna},
                         {"pernas", l.pernas},
                         {"data_voo", l.data_voo},
                         {"origem", l.origem},
                         {"destino", l.destino},
                         {"partida_local", l.partida_local},
                         {"chegada_local", l.chegada_local},
                         {"matricula", l.matricula},
                         {"icao_tipo", l.icao_tipo},
                         {"situacao", sit}});
    }
    const auto& ini = linhas[v.pernas.front()];
    const auto& fim = linhas[v.pernas.back()];
    // Minutes come from the epochs, not the local times, so a time zone change does not distort
    // them and waits between legs count: 12600 seconds from first departure to last arrival give
    // 210.
    viagens.push_back(
        {{"trechos", trechos},
         {"conexoes", v.conexoes},
         {"livre", livre},
         {"partida", ini.partida_local},
         {"chegada", fim.chegada_local},
         {"minutos", rastreio::arredondar((fim.chegada_epoch - ini.partida_epoch) / 60.0)}});
  }
  return Json{{"viagens", viagens}};
}

}  // namespace darevuze::site_local
