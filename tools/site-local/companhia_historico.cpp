// Companhia: the pilot's filed flights, one flight's detail, and the statistics.
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/tempo_local.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

namespace {

// The list is spliced into the SQL text rather than bound, so the three queries below share one
// filter: flights still 'aberto' or 'cancelado' never show up in history, detail or statistics.
constexpr std::string_view ESTADOS_ARQUIVADOS = "('aprovado','pendente','reprovado')";

// Each limit belongs to the band above it: 99 gives 0, 100 gives 1, 599 gives 4 and 600 gives 5.
// Negative rates would all land in band 0; estatisticas passes positive ones only.
int faixa_pouso(long long fpm) {
  if (fpm < 100) return 0;
  if (fpm < 200) return 1;
  if (fpm < 300) return 2;
  if (fpm < 400) return 3;
  if (fpm < 600) return 4;
  return 5;
}

}  // namespace

// --- History and statistics -------------------------------------------------

Json Companhia::historico(std::int64_t piloto) {
  // Held until the reply is built. The mutex is not recursive, so nothing called from here may
  // lock m_ again.
  std::lock_guard<std::mutex> trava(m_);
  // A flight without a reported departure is placed by the moment it was started, and the higher
  // id comes first when the times are equal.
  auto c = banco_.preparar(
      "SELECT id, data, numero, origem, destino, matricula, icao_tipo, minutos_voo, "
      "taxa_pouso_fpm, nota, estado FROM voos WHERE piloto_id = ? AND estado IN " +
      std::string(ESTADOS_ARQUIVADOS) + " ORDER BY COALESCE(hora_saida, iniciado) DESC, id DESC");
  c.ligar(0, piloto);
  Json voos = Json::array();
  while (c.passo()) {
    Json j;
    j["id"] = c.inteiro(0);
    j["data"] = c.texto(1);
    j["numero"] = opcional(c.texto_opc(2));
    j["origem"] = c.texto(3);
    j["destino"] = c.texto(4);
    j["matricula"] = opcional(c.texto_opc(5));
    j["icao_tipo"] = c.texto(6);
    j["minutos_voo"] = c.nulo(7) ? Json(nullptr) : Json(c.inteiro(7));
    // An unknown landing rate leaves the key out, while unknown minutes or grade are sent as null.
    // Clients have to handle both forms.
    if (!c.nulo(8)) j["taxa_pouso_fpm"] = c.inteiro(8);
    j["nota"] = c.nulo(9) ? Json(nullptr) : Json(c.inteiro(9));
    j["status"] = c.texto(10);
    voos.push_back(std::move(j));
  }
  return Json{{"voos", voos}};
}

Json Companhia::detalhe(std::int64_t piloto, std::string_view id_texto) {
  // One message serves a malformed id, an unknown one and another pilot's flight, so the three
  // answers look the same.
  const std::string nao_achou = "Voo " + recorte(id_texto) + " não encontrado.";
  const std::int64_t id = id_caminho(id_texto, nao_achou);
  std::lock_guard<std::mutex> trava(m_);
  auto c = banco_.preparar(
      "SELECT numero, origem, destino, estado, nota, minutos_voo, distancia_nm, taxa_pouso_fpm, "
      "comentario_admin, data, matricula, icao_tipo, combustivel_kg, comentario, observacoes, "
      "hora_saida, hora_decolagem, hora_pouso, hora_chegada FROM voos WHERE id = ? AND "
      "piloto_id = ? AND estado IN " +
      std::string(ESTADOS_ARQUIVADOS));
  c.ligar(0, id).ligar(1, piloto);
  // recusar throws, so the column reads below have a row to work on.
  if (!c.passo()) recusar(404, nao_achou);
  Json v;
  v["id"] = id;
  v["numero"] = c.texto(0);
  v["origem"] = c.texto(1);
  v["destino"] = c.texto(2);
  v["status"] = c.texto(3);
  v["nota"] = c.nulo(4) ? Json(nullptr) : Json(c.inteiro(4));
  if (!c.nulo(5)) v["minutos_voo"] = c.inteiro(5);
  if (!c.nulo(6)) v["distancia_nm"] = c.real(6);
  if (!c.nulo(7)) v["taxa_pouso_fpm"] = c.inteiro(7);
  if (!c.nulo(8)) v["comentario_admin"] = c.texto(8);
  v["data"] = c.texto(9);
  v["matricula"] = opcional(c.texto_opc(10));
  v["icao_tipo"] = c.texto(11);
  v["combustivel_kg"] = c.nulo(12) ? Json(nullptr) : Json(c.inteiro(12));
  v["comentario"] = c.texto(13);
  // The column holds a JSON array as text, as finalizar writes it, so it is parsed back to avoid
  // sending a quoted string. NULL becomes an empty list.
  v["observacoes"] = c.nulo(14) ? Json::array() : Json::parse(c.texto(14));
  v["hora_saida"] = opcional(c.texto_opc(15));
  v["hora_decolagem"] = opcional(c.texto_opc(16));
  v["hora_pouso"] = opcional(c.texto_opc(17));
  v["hora_chegada"] = opcional(c.texto_opc(18));
  Json eventos = Json::array();
  // Filtering by flight alone is enough because the query above already tied this id to the pilot.
  // Events come in the order they were stored, whatever their "t" says.
  auto e = banco_.preparar(
      "SELECT t, tipo, texto, penalidade FROM eventos WHERE voo_id = ? ORDER BY id");
  e.ligar(0, id);
  while (e.passo())
    eventos.push_back({{"t", opcional(e.texto_opc(0))},
                       {"tipo", e.texto(1)},
                       {"texto", e.texto(2)},
                       {"penalidade", e.inteiro(3)}});
  return Json{{"voo", v}, {"eventos", eventos}};
}

Json Companhia::estatisticas(std::int64_t piloto) {
  std::lock_guard<std::mutex> trava(m_);
  // The rows are copied here so that they can be walked twice. Optionals keep a NULL apart from a
  // real zero. The push_back below fills the fields by position, so their order must match the
  // SELECT columns.
  struct Voo {
    std::string estado, data, icao_tipo, origem, destino;
    std::optional<std::int64_t> minutos, comb, nota, toque;
    std::optional<double> dist;
    std::optional<std::string> prevista, saida;
  };
  std::vector<Voo> voos;
  {
    auto c = banco_.preparar(
        "SELECT estado, data, icao_tipo, origem, destino, minutos_voo, combustivel_kg, nota, "
        "taxa_pouso_fpm, distancia_nm, partida_prevista, hora_saida FROM voos WHERE "
        "piloto_id = ? AND estado IN " +
        std::string(ESTADOS_ARQUIVADOS) + " ORDER BY id");
    c.ligar(0, piloto);
    while (c.passo())
      voos.push_back({c.texto(0), c.texto(1), c.texto(2), c.texto(3), c.texto(4), c.inteiro_opc(5),
                      c.inteiro_opc(6), c.inteiro_opc(7), c.inteiro_opc(8), c.real_opc(9),
                      c.texto_opc(10), c.texto_opc(11)});
  }
  // Grades average over every filed flight; the other figures count approved ones.
  double soma_notas = 0;
  // Counts only flights that have a grade, so an ungraded one does not pull the average down.
  int n_notas = 0;
  for (const auto& v : voos)
    if (v.nota) {
      soma_notas += static_cast<double>(*v.nota);
      ++n_notas;
    }
  std::int64_t minutos = 0, n = 0, comb = 0, pontuais = 0, com_horario = 0, notas_100 = 0;
  double dist = 0;
  std::int64_t soma_toque = 0, n_toque = 0;
  // Empty until a first value arrives, which lets the reply say null instead of a misleading 0.
  std::optional<std::int64_t> melhor, mais_longo;
  std::map<std::string, std::int64_t> por_mes;
  std::map<int, std::int64_t> pousos;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> por_tipo;
  std::map<std::pair<std::string, std::string>, std::int64_t> rotas;
  for (const auto& v : voos) {
    if (v.estado != "aprovado") continue;
    ++n;
    // Unknown minutes add 0 to the sums, but the flight still counts in n, its month, its type and
    // its route. Only mais_longo skips it.
    const std::int64_t m = v.minutos.value_or(0);
    minutos += m;
    comb += v.comb.value_or(0);
    dist += v.dist.value_or(0);
    // An empty optional never equals 100, so no separate null test is needed.
    if (v.nota == 100) ++notas_100;
    // A stored rate of 0 is left out of the average, the best landing and the bands alike.
    if (v.toque && *v.toque > 0) {
      soma_toque += *v.toque;
      ++n_toque;
      // The lowest rate is the best: 180 followed by 120 leaves 120.
      melhor = melhor ? std::min(*melhor, *v.toque) : *v.toque;
      ++pousos[faixa_pouso(*v.toque)];
    }
    if (v.minutos) mais_longo = mais_longo ? std::max(*mais_longo, m) : m;
    if (v.prevista && v.saida) {
      auto p = ler_utc_texto(*v.prevista), s = ler_utc_texto(*v.saida);
      // If either time cannot be parsed, the flight counts neither as scheduled nor as punctual,
      // so pontuais never exceeds com_horario.
      if (p && s) {
        ++com_horario;
        // The limit is in seconds, works both ways and includes its edge: leaving 900 seconds
        // early or late is punctual, 901 is not.
        if (std::fabs(*s - *p) <= 15 * 60) ++pontuais;
      }
    }
    // A date such as 2024-03-09 is grouped under 2024-03, and the map's key order then puts the
    // months in sequence.
    por_mes[v.data.substr(0, 7)] += m;
    // The pair holds flights first and minutes second; a new type starts with both at zero.
    auto& t = por_tipo[v.icao_tipo];
    ++t.first;
    t.second += m;
    // Direction matters: the way out and the way back are two routes.
    ++rotas[{v.origem, v.destino}];
  }
  Json totais;
  totais["minutos"] = minutos;
  totais["voos"] = n;
  totais["distancia"] = rastreio::arredondar(dist);
  totais["combustivel"] = comb;
  // Without the count test an empty history would divide by zero.
  totais["nota_media"] =
      n_notas ? Json(rastreio::arredondar(soma_notas / n_notas, 1)) : Json(nullptr);
  totais["pouso_medio"] =
      n_toque ? Json(rastreio::arredondar(static_cast<double>(soma_toque) / n_toque))
              : Json(nullptr);
  totais["melhor_pouso"] = melhor ? Json(*melhor) : Json(nullptr);
  totais["pontuais"] = pontuais;
  totais["com_horario"] = com_horario;
  totais["mais_longo"] = mais_longo ? Json(*mais_longo) : Json(nullptr);
  totais["notas_100"] = notas_100;

  Json meses = Json::array();
  for (const auto& [mes, m] : por_mes) meses.push_back({{"mes", mes}, {"minutos", m}});
  Json faixas = Json::array();
  for (const auto& [f, q] : pousos) faixas.push_back({{"faixa", f}, {"n", q}});
  // A map cannot be ordered by value, hence the copy. It arrives sorted by type, and the stable
  // sort keeps that order among types with equal flights.
  std::vector<std::pair<std::string, std::pair<std::int64_t, std::int64_t>>> tipos(por_tipo.begin(),
                                                                                   por_tipo.end());
  std::stable_sort(tipos.begin(), tipos.end(),
                   [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  Json jt = Json::array();
  for (const auto& [tipo, q] : tipos)
    jt.push_back({{"icao_tipo", tipo}, {"voos", q.first}, {"minutos", q.second}});
  std::vector<std::pair<std::pair<std::string, std::string>, std::int64_t>> rs(rotas.begin(),
                                                                               rotas.end());
  std::stable_sort(rs.begin(), rs.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // The cut must follow the sort. When routes tie for fifth place, the first by origin and then
  // destination stays.
  if (rs.size() > 5) rs.resize(5);
  Json jr = Json::array();
  for (const auto& [rota, q] : rs)
    jr.push_back({{"origem", rota.first}, {"destino", rota.second}, {"voos", q}});
  return Json{
      {"totais", totais}, {"por_mes", meses}, {"pousos", faixas}, {"por_tipo", jt}, {"rotas", jr}};
}

}  // namespace darevuze::site_local
