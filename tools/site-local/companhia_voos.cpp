// Companhia: flights in progress: start, positions and events, finish and cancel.
#include <cmath>

#include "tools/site-local/avaliacao.h"
#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/tempo_local.h"
#include "tools/site-local/transacao.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

// --- Flights ----------------------------------------------------------------

Json Companhia::iniciar_voo(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  const std::int64_t reserva_id = inteiro_obrigatorio(corpo, "reserva_id");
  // A missing or null "sim" counts as "MSFS"; any other value must match one of the two names
  // exactly.
  const std::string sim = texto_opcional(corpo, "sim").value_or("MSFS");
  if (sim != "MSFS" && sim != "TESTE") campo_invalido("sim");
  auto trava = _travar();
  _reserva(piloto, reserva_id);  // 404 unless it is the pilot's and active
  std::optional<Linha> linha;
  {
    auto c = banco_.preparar("SELECT horario_id FROM reservas WHERE id = ?");
    c.ligar(0, reserva_id);
    if (c.passo()) linha = _linha(c.inteiro(0));
  }
  // Reached when the booking's timetable row can no longer be found, since _reserva has already
  // accepted the booking itself.
  if (!linha) recusar(404, "Reserva " + std::to_string(reserva_id) + " não encontrada.");
  // Abandoning the old flight and opening the new one are committed together. The booking is not
  // touched: it stays 'ativa' until finalizar marks it flown.
  Transacao t(banco_);
  // A flight left open (a start that failed on the pilot's side, a crash) would
  // otherwise block the pilot for good: a new start abandons it.
  banco_
      .preparar(
          "UPDATE voos SET estado = 'cancelado', observacoes = '[\"Abandonado: outro voo foi "
          "iniciado.\"]' WHERE piloto_id = ? AND estado = 'aberto'")
      .ligar(0, piloto)
      .executar();
  // Read once so that the flight's date and its start time come from the same instant, even around
  // midnight. The stored date is the day of the start, which can differ from the timetable's
  // data_voo.
  const double agora = relogio_.agora();
  banco_
      .preparar(
          "INSERT INTO voos(piloto_id, reserva_id, horario_id, numero, origem, destino, "
          "matricula, icao_tipo, data, partida_prevista, sim, estado, iniciado) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,'aberto',?)")
      .ligar(0, piloto)
      .ligar(1, reserva_id)
      .ligar(2, linha->id)
      .ligar(3, linha->numero)
      .ligar(4, linha->origem)
      .ligar(5, linha->destino)
      .ligar(6, linha->matricula)
      .ligar(7, linha->icao_tipo)
      .ligar(8, texto_data(dia_brasilia(agora)))
      .ligar(9, linha->partida_utc)
      .ligar(10, sim)
      .ligar(11, utc_texto(agora))
      .executar();
  // Taken before anything else is inserted, as it is the id of the latest insert.
  const std::int64_t voo = banco_.ultimo_id();
  t.commit();
  Json j;
  j["voo_id"] = voo;
  j["numero"] = linha->numero;
  j["origem"] = linha->origem;
  j["destino"] = linha->destino;
  j["matricula"] = linha->matricula;
  j["partida_local"] = linha->partida_local;
  j["chegada_local"] = linha->chegada_local;
  j["reserva_id"] = reserva_id;
  j["icao_tipo"] = linha->icao_tipo;
  j["perna"] = linha->perna;
  j["pernas"] = linha->pernas;
  j["data_voo"] = linha->data_voo;
  return j;
}

// The gate for posicao, finalizar and cancelar_voo. The caller must already hold m_, or the state
// could change between this check and its writes. Once it returns, the id is known to be the
// pilot's and open, which is why later statements filter by id alone.
std::int64_t Companhia::_voo_aberto_do_piloto(std::int64_t piloto, std::string_view voo_texto) {
  const std::string nao_achou = "Voo " + recorte(voo_texto) + " não encontrado.";
  const std::int64_t voo = id_caminho(voo_texto, nao_achou);
  auto c = banco_.preparar("SELECT estado FROM voos WHERE id = ? AND piloto_id = ?");
  c.ligar(0, voo).ligar(1, piloto);
  if (!c.passo()) recusar(404, nao_achou);
  // Unlike the 404 above, this tells the owner that the flight exists and which state it has
  // reached.
  if (c.texto(0) != "aberto")
    recusar(409, "O voo " + std::to_string(voo) + " não está mais aberto (" + c.texto(0) + ").");
  return voo;
}

Json Companhia::posicao(std::int64_t piloto, std::string_view voo_texto, const Json& corpo) {
  objeto(corpo);
  const Json& posicoes = lista_obrigatoria(corpo, "posicoes");
  // Both lists have to be present, but either may be empty.
  const Json& eventos = lista_obrigatoria(corpo, "eventos");
  // Check everything first, so a bad batch stores nothing.
  for (const auto& p : posicoes) {
    if (!p.is_object()) campo_invalido("posicoes");
    // This tests presence, not value, so a latitude or longitude of 0 is accepted.
    if (!numero_opcional(p, "lat") || !numero_opcional(p, "lon"))
      recusar(400, "Posição sem \"lat\" ou \"lon\".");
    // The results of these calls are dropped; they matter for the refusal they throw on a wrong
    // type.
    texto_opcional(p, "t");
    texto_opcional(p, "fase");
    for (const char* k : {"alt_ft", "vel_kt", "proa", "vs_fpm"}) numero_opcional(p, k);
  }
  for (const auto& e : eventos) {
    if (!e.is_object()) campo_invalido("eventos");
    texto_obrigatorio(e, "tipo");
    texto_obrigatorio(e, "texto");
    texto_opcional(e, "t");
    auto pen = inteiro_opcional(e, "penalidade");
    // A missing penalty passes and is stored as 0; 0 and 1000 themselves are allowed.
    if (pen && (*pen < 0 || *pen > 1000)) campo_invalido("penalidade");
  }
  // Locked only after the checks, and before the flight's state is read, so the flight cannot be
  // closed while its rows go in.
  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  Transacao t(banco_);
  // Rounds to the nearest whole number instead of truncating, and keeps a missing value empty
  // rather than turning it into 0.
  auto inteiro_ou_nulo = [](const Json& o, const char* k) -> std::optional<std::int64_t> {
    auto v = numero_opcional(o, k);
    if (!v) return std::nullopt;
    return static_cast<std::int64_t>(rastreio::arredondar(*v));
  };
  // Dereferencing lat and lon without a test relies on the first pass having found them in every
  // position.
  for (const auto& p : posicoes)
    banco_
        .preparar(
            "INSERT INTO posicoes(voo_id, t, lat, lon, alt_ft, vel_kt, proa, vs_fpm, fase) "
            "VALUES (?,?,?,?,?,?,?,?,?)")
        .ligar(0, voo)
        .ligar(1, texto_opcional(p, "t"))
        .ligar(2, *numero_opcional(p, "lat"))
        .ligar(3, *numero_opcional(p, "lon"))
        .ligar(4, inteiro_ou_nulo(p, "alt_ft"))
        .ligar(5, inteiro_ou_nulo(p, "vel_kt"))
        .ligar(6, inteiro_ou_nulo(p, "proa"))
        .ligar(7, inteiro_ou_nulo(p, "vs_fpm"))
        .ligar(8, texto_opcional(p, "fase"))
        .executar();
  // Insertion order matters: detalhe and finalizar both read the events back by id.
  for (const auto& e : eventos)
    banco_.preparar("INSERT INTO eventos(voo_id, t, tipo, texto, penalidade) VALUES (?,?,?,?,?)")
        .ligar(0, voo)
        .ligar(1, texto_opcional(e, "t"))
        .ligar(2, texto_obrigatorio(e, "tipo"))
        .ligar(3, texto_obrigatorio(e, "texto"))
        .ligar(4, inteiro_opcional(e, "penalidade").value_or(0))
        .executar();
  t.commit();
  // Counts what the flight holds in total, not this batch: 10 stored positions and 5 new ones
  // answer 15. COUNT(*) always yields one row, so the result of passo needs no test.
  auto contar = [&](const char* sql) {
    auto c = banco_.preparar(sql);
    c.ligar(0, voo);
    c.passo();
    return c.inteiro(0);
  };
  return Json{{"ok", true},
              {"posicoes", contar("SELECT COUNT(*) FROM posicoes WHERE voo_id = ?")},
              {"eventos", contar("SELECT COUNT(*) FROM eventos WHERE voo_id = ?")}};
}

Json Companhia::finalizar(std::int64_t piloto, std::string_view voo_texto, const Json& corpo) {
  objeto(corpo);
  std::optional<std::string> horas[4];
  // The same index links key, value and bound parameter, so the order here must follow the columns
  // of the UPDATE.
  const char* chaves_hora[4] = {"hora_saida", "hora_decolagem", "hora_pouso", "hora_chegada"};
  for (int i = 0; i < 4; ++i) {
    horas[i] = texto_opcional(corpo, chaves_hora[i]);
    // Parsed only as a check; the text is stored as it was sent.
    if (horas[i] && !ler_utc_texto(*horas[i])) campo_invalido(chaves_hora[i]);
  }
  auto minutos = inteiro_opcional(corpo, "minutos_voo");
  // From 0 to 1440 minutes, both included.
  if (minutos && (*minutos < 0 || *minutos > 24 * 60)) campo_invalido("minutos_voo");
  auto comb = numero_opcional(corpo, "combustivel_kg");
  auto dist = numero_opcional(corpo, "distancia_nm");
  auto taxa = numero_opcional(corpo, "taxa_pouso_fpm");
  auto lat = numero_opcional(corpo, "lat");
  auto lon = numero_opcional(corpo, "lon");
  auto comentario = texto_opcional(corpo, "comentario").value_or("");
  if (comentario.size() > 2000) comentario.resize(2000);
  std::optional<long long> toque;
  // The sign is dropped, so -180.4 and 180.4 both become 180, and the statistics can treat the
  // lowest rate as the best. A missing rate stays empty rather than 0.
  if (taxa) toque = rastreio::arredondar(std::fabs(*taxa));

  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  std::vector<EventoNota> eventos;
  {
    // Penalties come from the stored events, not from this request, so the last events must go
    // through posicao first: once the flight is closed it refuses them.
    auto c = banco_.preparar("SELECT texto, penalidade FROM eventos WHERE voo_id = ? ORDER BY id");
    c.ligar(0, voo);
    while (c.passo()) eventos.push_back({c.texto(0), c.inteiro(1)});
  }
  const Avaliacao av = avaliar(eventos, toque);
  // The same list is saved as JSON text and returned, so the reply agrees with what detalhe shows
  // later.
  const Json obs = av.observacoes;
  // Flight and booking change in one commit, so that a filed flight does not leave its booking
  // active.
  Transacao t(banco_);
  // The status from avaliar replaces 'aberto', and the flight enters the history if it is one of
  // the filed states. Missing values are bound as empty optionals, so they overwrite nothing with
  // a false zero.
  banco_
      .preparar(
          "UPDATE voos SET estado = ?, nota = ?, hora_saida = ?, hora_decolagem = ?, "
          "hora_pouso = ?, hora_chegada = ?, minutos_voo = ?, combustivel_kg = ?, "
          "distancia_nm = ?, taxa_pouso_fpm = ?, lat = ?, lon = ?, comentario = ?, "
          "observacoes = ? WHERE id = ?")
      .ligar(0, av.status)
      .ligar(1, av.nota)
      .ligar(2, horas[0])
      .ligar(3, horas[1])
      .ligar(4, horas[2])
      .ligar(5, horas[3])
      .ligar(6, minutos)
      .ligar(7, comb ? std::optional<std::int64_t>(rastreio::arredondar(*comb)) : std::nullopt)
      .ligar(8, dist ? std::optional<double>(rastreio::arredondar(*dist, 1)) : std::nullopt)
      .ligar(9, toque ? std::optional<std::int64_t>(*toque) : std::nullopt)
      .ligar(10, lat)
      .ligar(11, lon)
      .ligar(12, comentario)
      .ligar(13, json_texto(obs))
      .ligar(14, voo)
      .executar();
  // Runs whatever the grade, so a failed flight also uses up its booking and shows as "voado" in
  // the timetable.
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'voada' WHERE id = (SELECT reserva_id FROM voos WHERE "
          "id = ?)")
      .ligar(0, voo)
      .executar();
  t.commit();
  return Json{{"status", av.status}, {"nota", av.nota}, {"observacoes", obs}, {"voo_id", voo}};
}

Json Companhia::cancelar_voo(std::int64_t piloto, std::string_view voo_texto) {
  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  // The booking is left as it is, so the pilot can start the flight again. Positions and events
  // already stored also remain.
  banco_.preparar("UPDATE voos SET estado = 'cancelado' WHERE id = ?").ligar(0, voo).executar();
  return Json{{"ok", true}};
}

}  // namespace darevuze::site_local
