// Companhia: the day's timetable as a pilot sees it, and booking and cancelling.
#include <algorithm>
#include <map>
#include <set>

#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/tempo_local.h"
#include "tools/site-local/transacao.h"

namespace darevuze::site_local {

namespace {

// Leg 2 of a three-leg flight 123 reads "123 trecho 2"; a single-leg flight shows just its number.
std::string nome_perna(const LinhaHorario& l) {
  return l.pernas > 1 ? l.numero + " trecho " + std::to_string(l.perna) : l.numero;
}

}  // namespace

// --- Situation of a row -----------------------------------------------------

std::string Companhia::_situacao(std::int64_t piloto, const Linha& l) {
  auto c = banco_.preparar(
      "SELECT estado FROM reservas WHERE piloto_id = ? AND horario_id = ? AND estado IN "
      "('ativa','voada')");
  c.ligar(0, piloto).ligar(1, l.id);
  // A flown booking wins over an active one in whatever order the rows come, so 'ativa' is only
  // remembered until the loop ends.
  bool ativa = false;
  while (c.passo()) {
    if (c.texto(0) == "voada") return "voado";
    ativa = true;
  }
  if (ativa) return "reservado";
  // Tested after the bookings, so a booked row stays "reservado" once booking closes. The
  // difference is in seconds; exactly ANTECEDENCIA_MIN minutes ahead is still "livre", and a
  // departure in the past is "encerrado".
  if (l.partida_epoch - relogio_.agora() < ANTECEDENCIA_MIN * 60.0) return "encerrado";
  return "livre";
}

// With several other pilots on the row, the one with the oldest booking id is named. This only
// feeds the timetable; reservar_lote does not consult it.
std::optional<std::string> Companhia::_outro_piloto(std::int64_t piloto, std::int64_t linha) {
  auto c = banco_.preparar(
      "SELECT p.nome FROM reservas r JOIN pilotos p ON p.id = r.piloto_id WHERE r.horario_id = ? "
      "AND r.piloto_id <> ? AND r.estado IN ('ativa','voada') ORDER BY r.id LIMIT 1");
  c.ligar(0, linha).ligar(1, piloto);
  if (c.passo()) return c.texto(0);
  return std::nullopt;
}

std::int64_t Companhia::_inserir_reserva(std::int64_t piloto, std::int64_t linha,
                                         std::string_view estado) {
  // The id has to be read right after this insert, before another one replaces it.
  banco_.preparar("INSERT INTO reservas(piloto_id, horario_id, estado, criada) VALUES (?,?,?,?)")
      .ligar(0, piloto)
      .ligar(1, linha)
      .ligar(2, estado)
      .ligar(3, utc_texto(relogio_.agora()))
      .executar();
  return banco_.ultimo_id();
}

// --- Timetable and bookings -------------------------------------------------

Json Companhia::voos_do_dia(std::int64_t piloto) {
  auto trava = _travar();
  // Compared as text with data_voo below, so both must keep the same date format.
  const std::string amanha = texto_data(dia_brasilia(relogio_.agora()) + std::chrono::days(1));
  // Cities and models are loaded once, which spares two more queries for each timetable row.
  std::map<std::string, std::string> cidades;
  {
    auto c = banco_.preparar("SELECT icao, cidade FROM aeroportos");
    while (c.passo()) cidades[c.texto(0)] = c.texto(1);
  }
  std::map<std::string, std::optional<std::string>> modelos;
  {
    auto c = banco_.preparar("SELECT matricula, modelo FROM aeronaves");
    while (c.passo()) modelos[c.texto(0)] = c.texto_opc(1);
  }
  Json voos = Json::array();
  for (const auto& l : _linhas_listadas()) {
    Json j;
    j["numero"] = l.numero;
    j["pernas"] = l.pernas;
    j["perna"] = l.perna;
    j["data_voo"] = l.data_voo;
    j["origem"] = l.origem;
    j["destino"] = l.destino;
    // An airport missing from the table yields an empty string here, whereas an aircraft without a
    // known model yields null below.
    j["cidade_origem"] = cidades[l.origem];
    j["cidade_destino"] = cidades[l.destino];
    j["partida_local"] = l.partida_local;
    j["chegada_local"] = l.chegada_local;
    j["partida_utc"] = l.partida_utc;
    j["chegada_utc"] = l.chegada_utc;
    j["duracao_min"] = l.duracao_min;
    j["distancia_nm"] = l.distancia_nm;
    j["matricula"] = l.matricula;
    j["modelo"] = opcional(modelos[l.matricula]);
    j["icao_tipo"] = l.icao_tipo;
    j["situacao"] = _situacao(piloto, l);
    // The key exists only when someone else holds the row, and rota_voo likewise only when there
    // is one.
    if (auto outro = _outro_piloto(piloto, l.id)) j["piloto"] = *outro;
    j["proxima"] = l.data_voo == amanha;
    if (l.rota_voo) j["rota_voo"] = *l.rota_voo;
    voos.push_back(std::move(j));
  }
  return Json{{"voos", voos}};
}

Json Companhia::reservar_lote(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  const Json& itens = lista_obrigatoria(corpo, "itens");
  if (itens.empty()) recusar(400, "Nenhum voo para reservar.");
  if (itens.size() > 20) recusar(400, "Itens demais num só pedido.");
  struct Item {
    std::string numero;
    std::int64_t perna;
    std::string data;
  };
  // The whole request is read before locking, so a malformed item is refused without holding up
  // other requests. A missing leg number means leg 1.
  std::vector<Item> pedidos;
  for (const auto& it : itens) {
    if (!it.is_object()) campo_invalido("itens");
    pedidos.push_back({texto_obrigatorio(it, "numero"), inteiro_opcional(it, "perna").value_or(1),
                       texto_obrigatorio(it, "data_voo")});
  }

  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  Transacao t(banco_);
  std::set<std::int64_t> vistas;
  std::vector<std::int64_t> novas;
  // This loop only checks. Inserts wait until every item and the limit have passed, so one refused
  // flight means none is booked.
  for (const auto& p : pedidos) {
    auto l = _linha(p.numero, p.perna, p.data);
    if (!l)
      recusar(404, "O voo " + recorte(p.numero) + " trecho " + std::to_string(p.perna) + " de " +
                       recorte(p.data) + " não está no horário.");
    // _situacao cannot catch a repeat within the request, since nothing has been inserted yet.
    // Comparing row ids also catches an item that omits the leg and another that asks for leg 1.
    if (!vistas.insert(l->id).second)
      recusar(400, "O " + nome_perna(*l) + " aparece duas vezes no pedido.");
    const std::string sit = _situacao(piloto, *l);
    if (sit == "reservado") recusar(409, "Você já reservou o " + nome_perna(*l) + ".");
    if (sit == "voado") recusar(409, "Você já voou o " + nome_perna(*l) + ".");
    if (sit == "encerrado")
      recusar(409, "As reservas do " + nome_perna(*l) + " fecharam (" +
                       std::to_string(ANTECEDENCIA_MIN) + " min antes da partida).");
    // Comes after the situation checks, so a flight already booked answers 409 even if the rank
    // would not allow its type.
    if (std::find(car.tipos.begin(), car.tipos.end(), l->icao_tipo) == car.tipos.end())
      recusar(403, "Sua patente (" + std::string(PATENTES[car.patente].nome) +
                       ") ainda não permite voar o " + l->icao_tipo + ".");
    novas.push_back(l->id);
  }
  // The batch counts as a whole: with a limit of 5 and 3 active bookings, 2 more pass and 3 more
  // are all refused.
  const std::int64_t ativas = _reservas_ativas(piloto);
  if (ativas + static_cast<std::int64_t>(novas.size()) > MAX_RESERVAS)
    recusar(409, "Limite de " + std::to_string(MAX_RESERVAS) + " reservas: você tem " +
                     std::to_string(ativas) + " e pediu mais " + std::to_string(novas.size()) +
                     ".");
  Json ids = Json::array();
  // The ids go back in the order of the request, so the caller can match them to its items.
  for (auto id : novas) ids.push_back(_inserir_reserva(piloto, id, "ativa"));
  t.commit();
  return Json{{"ok", true}, {"reservas", ids}};
}

Json Companhia::cancelar_reserva(std::int64_t piloto, std::string_view id_texto) {
  const std::string nao_achou = "Reserva " + recorte(id_texto) + " não encontrada.";
  const std::int64_t id = id_caminho(id_texto, nao_achou);
  auto trava = _travar();
  {
    // A booking that is flown, already cancelled or another pilot's gets the same 404 as one that
    // does not exist.
    auto c = banco_.preparar(
        "SELECT 1 FROM reservas WHERE id = ? AND piloto_id = ? AND estado = 'ativa'");
    c.ligar(0, id).ligar(1, piloto);
    if (!c.passo()) recusar(404, nao_achou);
  }
  {
    // Needed because finalizar marks the booking 'voada' whatever its state, which would bring a
    // cancelled one back as flown.
    auto c = banco_.preparar("SELECT id FROM voos WHERE reserva_id = ? AND estado = 'aberto'");
    c.ligar(0, id);
    if (c.passo())
      recusar(409, "Há um voo aberto (nº " + std::to_string(c.inteiro(0)) +
                       ") nesta reserva. Encerre ou cancele o voo primeiro.");
  }
  // The row stays with a new state. _situacao looks only at 'ativa' and 'voada', so the pilot can
  // book the same flight again while the time allows.
  banco_.preparar("UPDATE reservas SET estado = 'cancelada' WHERE id = ?").ligar(0, id).executar();
  return Json{{"ok", true}};
}

}  // namespace darevuze::site_local
