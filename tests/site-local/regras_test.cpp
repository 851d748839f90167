// Rules of the local site that need no server: time, timetable, trip search,
// grading, passwords and canned weather.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/site-local/avaliacao.h"
#include "tools/site-local/conexoes.h"
#include "tools/site-local/cripto.h"
#include "tools/site-local/dados_semente.h"
#include "tools/site-local/metar_local.h"
#include "tools/site-local/plano_simbrief.h"
#include "tools/site-local/tempo_local.h"

namespace darevuze::site_local {
namespace {

// 2025-03-07 00:00:00 UTC.
constexpr double DIA7 = 1741305600.0;

// The cases sit on both sides of Brasília midnight, which is 03:00 UTC. Seconds are cut, not
// rounded: 59 s past noon still reads 12:00, and half a second before midnight still reads 23:59
// of the old day.
TEST(TempoLocal, DiaEHoraDeBrasiliaSaoUtcMenosTres) {
  struct Caso {
    double epoch;
    std::string dia, hora;
  };
  const std::vector<Caso> casos = {
      {DIA7, "2025-03-06", "21:00"},
      {DIA7 + 3 * 3600 - 1, "2025-03-06", "23:59"},
      {DIA7 + 3 * 3600, "2025-03-07", "00:00"},
      {DIA7 + 15 * 3600 + 59, "2025-03-07", "12:00"},
      {DIA7 + 27 * 3600 - 0.5, "2025-03-07", "23:59"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(utc_texto(c.epoch));
    EXPECT_EQ(texto_data(dia_brasilia(c.epoch)), c.dia);
    EXPECT_EQ(hhmm_brasilia(c.epoch), c.hora);
  }
  // The second argument counts minutes from local midnight and may pass 24 h: 25 * 60 is 01:00 of
  // the next day, 3 + 25 = 28 hours after DIA7.
  EXPECT_EQ(epoch_local(*ler_data("2025-03-07"), 0), DIA7 + 3 * 3600);
  EXPECT_EQ(epoch_local(*ler_data("2025-03-07"), 25 * 60), DIA7 + 28 * 3600);
}

// A reader that accepted near misses would let two spellings of one date exist. Missing zeros,
// other separators, trailing spaces and days the calendar lacks must give an empty result, not a
// corrected date.
TEST(TempoLocal, LeituraEstritaDeDatasEHoras) {
  for (const std::string ruim :
       {"2025-02-30", "2025-3-07", "2025/03/07", "07-03-2025", "2025-03-07 ", "", "2025-13-01"})
    EXPECT_FALSE(ler_data(ruim)) << ruim;
  EXPECT_TRUE(ler_data("2024-02-29"));
  for (const std::string ruim :
       {"2025-03-07 24:00:00", "2025-03-07T10:00:00", "2025-03-07 10:00", "2025-03-07 10:60:00"})
    EXPECT_FALSE(ler_utc_texto(ruim)) << ruim;
  EXPECT_EQ(ler_utc_texto("2025-03-07 15:04:05"), DIA7 + 15 * 3600 + 4 * 60 + 5);
  EXPECT_EQ(utc_texto(DIA7 + 15 * 3600 + 4 * 60 + 5), "2025-03-07 15:04:05");
  // Minutes wrap around the day in both directions: -10 becomes 1430, or 23:50, and 1505 becomes
  // 65, or 01:05.
  EXPECT_EQ(hhmm(-10), "23:50");
  EXPECT_EQ(hhmm(1440 + 65), "01:05");
}

// Checks each line of a generated day on its own first, then groups the lines by flight number to
// check how the legs chain. The groups keep the generator's order, which the later index checks
// rely on.
TEST(Horario, PernasEncadeadasComEscalaETempoDeBloco) {
  const Dia d = *ler_data("2025-03-07");
  const auto linhas = gerar_horario(d);
  std::map<std::string, std::vector<LinhaHorario>> voos;
  std::set<std::string> tipos, chaves;
  for (const auto& l : linhas) {
    SCOPED_TRACE(l.numero + " " + std::to_string(l.perna));
    voos[l.numero].push_back(l);
    tipos.insert(l.icao_tipo);
    // Number and leg together identify a line within the day; insert reports false on a repeat.
    EXPECT_TRUE(chaves.insert(l.numero + "|" + std::to_string(l.perna)).second);
    EXPECT_EQ(l.numero.rfind("ZAV", 0), 0u);
    EXPECT_EQ(l.data_voo, "2025-03-07");
    EXPECT_EQ(l.duracao_min % 5, 0);
    EXPECT_EQ(l.chegada_epoch - l.partida_epoch, l.duracao_min * 60.0);
    EXPECT_EQ(hhmm_brasilia(l.partida_epoch), l.partida_local);
    EXPECT_EQ(hhmm_brasilia(l.chegada_epoch), l.chegada_local);
    const auto* tipo = tipo_aeronave(l.icao_tipo);
    ASSERT_NE(tipo, nullptr);
    // Scheduled time covers the flight at block speed plus taxi.
    EXPECT_GE(l.duracao_min, l.distancia_nm / tipo->vel_kt * 60 + 20);
    // With the multiple-of-5 check, this window leaves one possible value. A leg that takes 31.5
    // minutes at block speed needs at least 51.5 and less than 56.5, so it must be scheduled at
    // 55.
    EXPECT_LT(l.duracao_min, l.distancia_nm / tipo->vel_kt * 60 + 25);
    // Fatal on purpose, because the next line dereferences the same lookup.
    ASSERT_NE(aeronave_semente(l.matricula), nullptr);
    EXPECT_EQ(aeronave_semente(l.matricula)->icao_tipo, l.icao_tipo);
  }
  EXPECT_EQ(tipos, (std::set<std::string>{"C408", "AT76", "A20N", "B38M"}));
  bool varias = false, noturno = false;
  for (const auto& [numero, pernas] : voos) {
    SCOPED_TRACE(numero);
    varias = varias || pernas.size() > 1;
    noturno = noturno || pernas.front().madrugada;
    // The night flag follows the first leg's departure alone. Later legs carry the same flag even
    // when they leave after 05:00, so a flight is never split between night and day.
    EXPECT_EQ(pernas.front().madrugada, pernas.front().partida_local < "05:00");
    for (std::size_t i = 0; i < pernas.size(); ++i) {
      // Legs are numbered from 1 and must come out of the generator in flying order, since nothing
      // here sorts them.
      EXPECT_EQ(pernas[i].perna, static_cast<int>(i) + 1);
      EXPECT_EQ(pernas[i].pernas, static_cast<int>(pernas.size()));
      EXPECT_EQ(pernas[i].madrugada, pernas.front().madrugada);
      // Only flights with more than one leg carry the whole route; a single leg must leave it
      // empty.
      EXPECT_EQ(pernas[i].rota_voo.has_value(), pernas.size() > 1);
      if (i == 0) continue;
      EXPECT_EQ(pernas[i].origem, pernas[i - 1].destino);
      // Minutes on the ground between two legs. The next leg leaves no sooner than ESCALA_MIN
      // after arrival and less than 5 minutes beyond that.
      const double escala = (pernas[i].partida_epoch - pernas[i - 1].chegada_epoch) / 60;
      EXPECT_GE(escala, ESCALA_MIN);
      EXPECT_LT(escala, ESCALA_MIN + 5);
    }
  }
  EXPECT_TRUE(varias);
  EXPECT_TRUE(noturno);
}

// A small network, times in minutes after 00:00 UTC of day 0.
PernaBusca perna(std::string numero, int n, std::string de, std::string para, int sai, int chega) {
  // The search works in seconds, so 600 becomes 36000. Every leg gets the same flight date,
  // whatever its times.
  return {std::move(numero), n,          "2025-03-07", std::move(de),
          std::move(para),   sai * 60.0, chega * 60.0};
}

// One search and its full expected answer. The order of viagens counts, and an empty list means
// that no trip may be found.
struct CasoBusca {
  std::string nome;
  std::vector<PernaBusca> pernas;
  std::string origem, destino;
  std::vector<std::vector<std::string>> viagens;  // legs as "numero/perna"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace;
// failures then show the case name.
void PrintTo(const CasoBusca& c, std::ostream* os) {
  *os << c.nome;
}

class Busca : public ::testing::TestWithParam<CasoBusca> {};

// A found trip holds indices into the searched legs, which are turned into names such as "A/1" for
// comparison. The change count is worked out again from the flight numbers and compared with the
// one the search reports.
TEST_P(Busca, AchaExatamenteAsViagens) {
  const auto& c = GetParam();
  std::vector<std::vector<std::string>> achadas;
  for (const auto& v : buscar_viagens(c.pernas, c.origem, c.destino)) {
    std::vector<std::string> nomes;
    std::string anterior;
    int trocas = 0;
    for (auto i : v.pernas) {
      nomes.push_back(c.pernas[i].numero + "/" + std::to_string(c.pernas[i].perna));
      // An empty anterior marks the first leg, which is no change; two legs of the same flight are
      // a stop, not a change either.
      if (!anterior.empty() && anterior != c.pernas[i].numero) ++trocas;
      anterior = c.pernas[i].numero;
    }
    EXPECT_EQ(v.conexoes, trocas);
    achadas.push_back(nomes);
  }
  EXPECT_EQ(achadas, c.viagens);
}

// Cases come in pairs around each limit. Arriving at 660, a connection at 699 is too short and 700
// is enough, while 960 is the last that serves and 961 is too late, so both ends, 40 minutes and 5
// hours, are included. In nao_volta_a_um_aeroporto the times would allow A, B, C, but that passes
// X twice, so only C remains. In the ordering case S and L both leave at 700, and S comes first
// with 60 minutes against 200.
INSTANTIATE_TEST_SUITE_P(
    Conexoes, Busca,
    ::testing::Values(
        CasoBusca{"direto", {perna("A", 1, "X", "Y", 600, 660)}, "X", "Y", {{"A/1"}}},
        CasoBusca{"mesma_origem_e_destino", {perna("A", 1, "X", "Y", 600, 660)}, "X", "X", {}},
        CasoBusca{"com_escala_sem_troca",
                  {perna("A", 1, "X", "Y", 600, 660), perna("A", 2, "Y", "Z", 700, 760)},
                  "X",
                  "Z",
                  {{"A/1", "A/2"}}},
        CasoBusca{"embarca_na_segunda_perna",
                  {perna("A", 1, "X", "Y", 600, 660), perna("A", 2, "Y", "Z", 700, 760)},
                  "Y",
                  "Z",
                  {{"A/2"}}},
        CasoBusca{"conexao_de_39_min_nao_serve",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "Z", 699, 760)},
                  "X",
                  "Z",
                  {}},
        CasoBusca{"conexao_de_40_min_serve",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "Z", 700, 760)},
                  "X",
                  "Z",
                  {{"A/1", "B/1"}}},
        CasoBusca{"conexao_de_5_h_serve",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "Z", 960, 1000)},
                  "X",
                  "Z",
                  {{"A/1", "B/1"}}},
        CasoBusca{"conexao_de_5_h_e_1_min_nao_serve",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "Z", 961, 1000)},
                  "X",
                  "Z",
                  {}},
        CasoBusca{"voo_que_partiu_antes_da_chegada",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "Z", 500, 560)},
                  "X",
                  "Z",
                  {}},
        CasoBusca{"duas_trocas_servem",
                  {perna("A", 1, "W", "X", 400, 460), perna("B", 1, "X", "Y", 520, 580),
                   perna("C", 1, "Y", "Z", 640, 700)},
                  "W",
                  "Z",
                  {{"A/1", "B/1", "C/1"}}},
        CasoBusca{"tres_trocas_nao",
                  {perna("A", 1, "V", "W", 300, 340), perna("B", 1, "W", "X", 400, 460),
                   perna("C", 1, "X", "Y", 520, 580), perna("D", 1, "Y", "Z", 640, 700)},
                  "V",
                  "Z",
                  {}},
        CasoBusca{"nao_volta_a_um_aeroporto",
                  {perna("A", 1, "X", "Y", 600, 660), perna("B", 1, "Y", "X", 720, 780),
                   perna("C", 1, "X", "Z", 840, 900)},
                  "X",
                  "Z",
                  {{"C/1"}}},
        CasoBusca{"para_no_destino_sem_seguir_o_voo",
                  {perna("A", 1, "X", "Z", 600, 660), perna("A", 2, "Z", "Y", 700, 760)},
                  "X",
                  "Z",
                  {{"A/1"}}},
        CasoBusca{"ordem_por_partida_e_depois_tempo",
                  {perna("L", 1, "X", "Z", 700, 900), perna("R", 1, "X", "Z", 600, 720),
                   perna("S", 1, "X", "Z", 700, 760)},
                  "X",
                  "Z",
                  {{"R/1"}, {"S/1"}, {"L/1"}}}),
    [](const auto& info) { return info.param.nome; });

// The grade starts at 100 and loses the event penalties and a landing deduction that grows in
// steps: nothing at 349, 10 at 350, 25 at 500 and 699, 40 at 700. So penalties of 5 and 10 with a
// touch of 520 give 100 - 15 - 25 = 60, pending. Exactly 70 passes, a missing landing costs no
// points, and the grade stops at 0: 50 + 50 + 30 + 40 would take it to -70.
TEST(Avaliacao, NotaDePenalidadesEPousoComAprovacaoDe70) {
  struct Caso {
    std::vector<long long> penalidades;
    std::optional<long long> toque;
    int nota;
    std::string status;
  };
  const std::vector<Caso> casos = {
      {{}, 180, 100, "aprovado"},
      {{5, 10}, 520, 60, "pendente"},
      {{}, 349, 100, "aprovado"},
      {{}, 350, 90, "aprovado"},
      {{}, 699, 75, "aprovado"},
      {{}, 700, 60, "pendente"},
      {{10, 10, 10}, std::nullopt, 70, "aprovado"},
      {{10, 10, 10}, 350, 60, "pendente"},
      {{30}, 350, 60, "pendente"},
      {{5, 5}, 500, 65, "pendente"},
      {{50, 50, 30}, 900, 0, "pendente"},
      {{0, 0}, 0, 100, "aprovado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("toque " + (c.toque ? std::to_string(*c.toque) : std::string("nenhum")));
    std::vector<EventoNota> eventos;
    for (auto p : c.penalidades) eventos.push_back({"alerta " + std::to_string(p), p});
    const auto a = avaliar(eventos, c.toque);
    EXPECT_EQ(a.nota, c.nota);
    EXPECT_EQ(a.status, c.status);
    // One remark per penalised event, one for the landing, one when pending.
    std::size_t penalizados = 0;
    for (auto p : c.penalidades) penalizados += p > 0;
    // Events with a zero penalty leave no remark. The case with penalties 5 and 10 and touch 520
    // gives 2 + 1 + 1 = 4. The landing remark is there even when no landing was recorded.
    EXPECT_EQ(a.observacoes.size(), penalizados + 1 + (c.status == "pendente"));
  }
  EXPECT_EQ(avaliar({}, std::nullopt).observacoes,
            std::vector<std::string>{"Pouso não registrado."});
}

// Fixed digests pin the exact algorithms: a change in either would make password hashes stored
// earlier stop matching.
TEST(Cripto, ValoresConhecidosEAleatoriosDistintos) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // PBKDF2-HMAC-SHA256 ("passwd", "salt", 1 iteration), first 32 bytes (RFC 7914).
  EXPECT_EQ(hash_senha("passwd", "salt", 1),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  // Shows that the iteration count really enters the result, so a hash can only be checked with
  // the count it was made with.
  EXPECT_NE(hash_senha("passwd", "salt", 2), hash_senha("passwd", "salt", 1));
  EXPECT_TRUE(iguais_seguro("abcd", "abcd"));
  EXPECT_FALSE(iguais_seguro("abcd", "abce"));
  EXPECT_FALSE(iguais_seguro("abcd", "abc"));
  const std::string a = aleatorio_hex(32), b = aleatorio_hex(32);
  // The argument counts bytes, and each byte becomes two hex digits.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  // The executable's test looks for this same prefix in the program's output, so the two must
  // change together.
  EXPECT_EQ(senha_aleatoria().rfind("voar-", 0), 0u);
}

// Identifiers are matched without regard to case and answered in capitals, in the order asked.
// Unknown stations and empty items between commas are dropped, so a list with nothing known gives
// an empty answer, not an error.
TEST(Metar, RelatoriosNaOrdemPedidaSoDosConhecidos) {
  struct Caso {
    std::string ids;
    std::vector<std::string> esperados;
  };
  const std::vector<Caso> casos = {
      {"SBGR,SBKP", {"SBGR", "SBKP"}},
      {"sbkp,XXXX,SBGR", {"SBKP", "SBGR"}},
      {"", {}},
      {",,", {}},
      {"KJFK", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ids);
    const Json r = metar_local(c.ids, DIA7 + 15 * 3600 + 1234);
    std::vector<std::string> ids;
    for (const auto& m : r) ids.push_back(m["icaoId"]);
    EXPECT_EQ(ids, c.esperados);
  }
  const Json sbgr = metar_local("SBGR", DIA7 + 15 * 3600 + 1234)[0];
  // The time asked for is 15:20:34 UTC, and the report is stamped 071500Z: day 7, at the start of
  // the hour.
  EXPECT_EQ(sbgr["rawOb"], "METAR SBGR 071500Z 09012KT 9999 FEW030 26/18 Q1012");
  EXPECT_EQ(sbgr["altim"], 1012.0);
}

// Adds up the plan's fuel and weights again for one route per aircraft type, with three seeds
// each, so the sums must hold whatever the seed varies.
TEST(PlanoSimbrief, CombustivelEPesosFecham) {
  for (const auto& [de, para, tipo] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"SBGR", "SBFZ", "B38M"},
                                                                      {"SBSP", "SBRJ", "A20N"},
                                                                      {"SBCT", "SBKP", "AT76"},
                                                                      {"SBFL", "SBPA", "C408"}}) {
    for (unsigned semente : {0u, 7u, 25u}) {
      SCOPED_TRACE(de + "-" + para + " " + tipo + " " + std::to_string(semente));
      const Json o = plano_simbrief({de, para, tipo, semente});
      const Json& f = o["combustivel"];
      long long soma = 0;
      for (const char* k : {"taxi", "viagem", "contingencia", "alternado", "reserva", "extra"}) {
        EXPECT_GE(f[k].get<long long>(), 0) << k;
        soma += f[k].get<long long>();
      }
      EXPECT_EQ(f["rampa"], soma);
      // Landing fuel is what remains after taxi and trip: with 5000 on the ramp, 200 for taxi and
      // 3000 for the trip, 1800 is left.
      EXPECT_EQ(f["pouso"], f["rampa"].get<long long>() - f["taxi"].get<long long>() -
                                f["viagem"].get<long long>());
      // Takeoff weight leaves out the taxi fuel, which is burnt before the takeoff.
      EXPECT_EQ(o["pesos"]["tow"],
                o["pesos"]["zfw"].get<long long>() + soma - f["taxi"].get<long long>());
      EXPECT_LE(o["pesos"]["pax"].get<long long>(), tipo_aeronave(tipo)->assentos);
      EXPECT_NE(o["alternado"], para);
      EXPECT_EQ(o["origem"], de);
      EXPECT_EQ(o["destino"], para);
    }
  }
  // The origin and the type both work in the loop above, so it is the unknown destination that
  // must be refused.
  EXPECT_THROW(plano_simbrief({"SBGR", "KJFK", "B38M"}), std::invalid_argument);
}

}  // namespace
}  // namespace darevuze::site_local
