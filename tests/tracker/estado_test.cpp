/*
 * Checks how a Rastreador records phases, penalties and events, and how its state survives a trip
 * through JSON. The scenarios run on the virtual clock of Cenario, so times and results repeat
 * exactly. voo_movimentado drives a tracker far from its initial state, and the copy, round-trip,
 * resume and damage tests start from that state. Whole states are compared as the text of
 * para_dict, which covers values and key order in one go. The last tests do the same for the JSON
 * form of a single Amostra.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auxiliar.h"

namespace darevuze::rastreio {
namespace {

using teste::Cenario;
using teste::no_ar;
using teste::no_solo;

// A new tracker is already in "Embarque", so setting that phase logs nothing, and the repeated
// "Táxi" adds no second event. Phase events carry a penalty of 0.
TEST(MudarFase, SoRegistraQuandoAFaseMuda) {
  Cenario c;
  c.r.mudar_fase("Embarque");
  EXPECT_TRUE(c.r.eventos.empty());
  c.r.mudar_fase("Táxi");
  c.r.mudar_fase("Táxi");
  ASSERT_EQ(c.r.eventos.size(), 1u);
  EXPECT_EQ(c.r.fase, "Táxi");
  EXPECT_EQ(c.r.eventos[0], (Evento{"2025-01-01 12:00:00", "fase", "Táxi", 0}));
}

// A penalty is logged on the change from inactive to active: true, true, false, true gives events
// at the first and fourth calls, so 2, while sixty calls with true give 1. The flag keeps the
// latest state and is stored even when the first call is false.
TEST(Infracao, PenalizaSoOInicioDeCadaCondicao) {
  struct Caso {
    const char* nome;
    std::vector<bool> ativas;
    std::size_t eventos;
    bool flag_final;
  } casos[] = {
      {"verdadeiro, verdadeiro, falso, verdadeiro", {true, true, false, true}, 2, true},
      {"primeiro falso", {false}, 0, false},
      {"sempre verdadeiro", std::vector<bool>(60, true), 1, true},
      {"alternando", {true, false, true, false, true}, 3, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    for (bool a : caso.ativas) c.r._infracao("vel", a, "excesso", 5);
    EXPECT_EQ(c.r.eventos.size(), caso.eventos);
    // The clock stands still in this test, so the events share the starting time.
    for (const auto& e : c.r.eventos)
      EXPECT_EQ(e, (Evento{"2025-01-01 12:00:00", "alerta", "excesso", 5}));
    ASSERT_EQ(c.r.flags.size(), 1u);
    EXPECT_EQ(c.r.flags[0], (std::pair<std::string, bool>{"vel", caso.flag_final}));
  }
}

TEST(Infracao, ChavesSaoIndependentes) {
  Cenario c;
  c.r._infracao("vel", true, "a", 5);
  c.r._infracao("slew", true, "b", 10);
  // Still active since the first call, and the "slew" call in between did not reset it, so nothing
  // is added.
  c.r._infracao("vel", true, "a", 5);
  EXPECT_EQ(c.textos(), (std::vector<std::string>{"a", "b"}));
}

// The events fall 0.2, 0.9 and 1.1 seconds after the start. Times are cut to the second and not
// rounded, so 0.9 still reads 12:00:00, and the order within a second is the order of the calls.
TEST(Evento, MesmoSegundoMesmaHoraNaOrdemEmQueSurgiram) {
  Cenario c;
  c.relogio.avancar(0.2);
  c.r.evento("primeiro");
  c.relogio.avancar(0.7);
  c.r.evento("segundo", "alerta", 10);
  c.relogio.avancar(0.2);
  c.r.evento("terceiro");
  ASSERT_EQ(c.r.eventos.size(), 3u);
  EXPECT_EQ(c.r.eventos[0], (Evento{"2025-01-01 12:00:00", "info", "primeiro", 0}));
  EXPECT_EQ(c.r.eventos[1], (Evento{"2025-01-01 12:00:00", "alerta", "segundo", 10}));
  EXPECT_EQ(c.r.eventos[2].t, "2025-01-01 12:00:01");
}

// A tracker with most fields away from their initial values: departed, landed,
// arrived, then airborne again (a go-around after arrival keeps "terminou"), with
// flags, a light penalty, positions and a touchdown candidate being confirmed.
void voo_movimentado(Cenario& c) {
  // Parked with engines off, which gives the tracker a first fuel reading before anything moves.
  Amostra a = no_solo();
  a.combustivel_kg = 5000;
  c.passos(a, 3);
  // Engines on and rolling at 10 knots, with a small northward step per sample so that the
  // position really changes.
  a.motores = true;
  a.gs_kt = a.ias_kt = 10;
  a.combustivel_kg = 4990;
  for (int i = 0; i < 4; ++i) {
    a.lat += 0.002;
    c.passo(a);
  }
  a.ias_kt = a.gs_kt = 120;
  c.passos(a, 2);
  // Eighty one-second samples climb away with the landing light off, moving 0.01 degrees each, 0.8
  // degrees in total or about 48 nautical miles.
  Amostra ar = no_ar(3000, 2500, 150, 1500);
  ar.luz_pouso = false;
  ar.combustivel_kg = 4980;
  for (int i = 0; i < 80; ++i) {
    ar.lat += 0.01;
    c.passo(ar);
  }
  Amostra chao = no_solo(120);
  // Landing where the flight ended avoids a jump in position between the last airborne sample and
  // the first ground one.
  chao.lat = ar.lat;
  chao.motores = true;
  // The source of the 420 touchdown candidate that the next test checks.
  chao.vs_fpm = -420;
  c.passos(chao, 2);
  // Slowing to 20 knots and then standing for five samples with the brake set takes the tracker
  // through arrival taxi to arrival.
  chao.gs_kt = 20;
  c.passo(chao);
  chao.gs_kt = 0;
  chao.freio_estac = true;
  c.passos(chao, 5);
  // Airborne again with slew on and the rate at 4, then slew off, so the saved flags do not all
  // hold the same state.
  ar.slew = true;
  ar.taxa_sim = 4;
  c.passos(ar, 3);
  ar.slew = false;
  ar.no_chao = true;  // one raw ground flicker, leaving cont_troca at 1
  c.passo(ar);
}

// Guards the scenario itself: the restore tests below would prove much less if it stopped reaching
// these phases or the half-confirmed landing.
TEST(CenarioDeTeste, VooMovimentadoPassaPorTudo) {
  Cenario c;
  voo_movimentado(c);
  // The first raw ground sample still runs the airborne rules: -420 ft/min low down.
  EXPECT_EQ(c.textos("fase"),
            (std::vector<std::string>{"Táxi", "Decolagem", "Subida", "Aproximação", "Pouso",
                                      "Táxi de chegada", "Chegada", "Subida"}));
  EXPECT_TRUE(c.r.terminou);
  EXPECT_TRUE(c.r.horas.chegada.has_value());
  EXPECT_EQ(c.r.cont_troca, 1);
  EXPECT_EQ(c.r.toque_candidato, 420);
  EXPECT_GT(c.r.distancia, 0);
}

// The order is part of the format, so the Json type must keep insertion order instead of sorting
// keys.
TEST(ParaDict, VinteESeteChavesNaOrdem) {
  Cenario c;
  const Json d = c.r.para_dict();
  std::vector<std::string> chaves;
  for (auto it = d.begin(); it != d.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"fase",          "eventos",      "posicoes",
                                              "horas",         "comb_inicial", "comb_atual",
                                              "comb_queimado", "comb_saida",   "distancia",
                                              "toque_fpm",     "voou",         "terminou",
                                              "ult",           "ult_pos_t",    "intervalo",
                                              "vs_recentes",   "alt_max",      "agl_max",
                                              "flags",         "luz_punida",   "t",
                                              "no_chao",       "cont_troca",   "t_no_ar",
                                              "cont_parado",   "cont_movendo", "toque_candidato"}));
  // Pins the written form of a new tracker: real numbers keep a fraction, such as 30.0, counters
  // are plain integers, and unset values are written as null rather than left out.
  EXPECT_EQ(json_texto(d),
            "{\"fase\":\"Embarque\",\"eventos\":[],\"posicoes\":[],\"horas\":{\"saida\":null,"
            "\"decolagem\":null,\"pouso\":null,\"chegada\":null},\"comb_inicial\":null,"
            "\"comb_atual\":null,\"comb_queimado\":0.0,\"comb_saida\":null,\"distancia\":0.0,"
            "\"toque_fpm\":null,\"voou\":false,\"terminou\":false,\"ult\":null,"
            "\"ult_pos_t\":-1000000000.0,\"intervalo\":30.0,\"vs_recentes\":[],\"alt_max\":0.0,"
            "\"agl_max\":0.0,\"flags\":{},\"luz_punida\":[],\"t\":0.0,\"no_chao\":true,"
            "\"cont_troca\":0,\"t_no_ar\":0.0,\"cont_parado\":0,\"cont_movendo\":0,"
            "\"toque_candidato\":null}");
}

TEST(ParaDict, EUmaCopiaQueAsAmostrasSeguintesNaoMudam) {
  Cenario c;
  voo_movimentado(c);
  const Json antes = c.r.para_dict();
  const std::string texto = json_texto(antes);
  // Forty more samples must leave the earlier copy as it was. The second comparison proves that
  // they did change the tracker, so the first one is not met by accident.
  c.passos(no_ar(3000, 2500, 150, 0), 40);
  EXPECT_EQ(json_texto(antes), texto);
  EXPECT_NE(json_texto(c.r.para_dict()), texto);
}

TEST(DeDict, IdaEVoltaSemPerdas) {
  // An interval of 5 differs from the 30 that de_dict falls back to, so losing that key would show
  // up.
  struct Caso {
    const char* nome;
    double intervalo;
    bool movimentado;
  } casos[] = {{"novo, intervalo 5", 5, false},
               {"novo, intervalo 30", 30, false},
               {"em voo depois de uma arremetida", 30, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c(caso.intervalo);
    if (caso.movimentado) voo_movimentado(c);
    const Json d = c.r.para_dict();
    // Through text, as the resume file carries it.
    const Rastreador r = Rastreador::de_dict(Json::parse(json_texto(d)), c.relogio);
    EXPECT_EQ(json_texto(r.para_dict()), json_texto(d));
    EXPECT_EQ(r.intervalo, caso.intervalo);
  }
}

// Two trackers receive the same samples, one of them rebuilt from the other's state halfway. Each
// has its own clock, so the second is set to the first one's time before the restore.
TEST(DeDict, VoltaAoPontoExatoEmQueParou) {
  Cenario original, retomado;
  voo_movimentado(original);
  retomado.relogio.definir(original.relogio.agora());
  retomado.r = Rastreador::de_dict(original.r.para_dict(), retomado.relogio);
  // A landing still being confirmed (one ground sample seen) must finish the same way.
  std::vector<Amostra> seguintes;
  Amostra toque = no_solo(100);
  toque.motores = true;
  toque.toque_fpm = -210;
  seguintes = {toque, toque, toque};
  // After the three touchdown samples come 35 at 20 knots and 5 at rest, enough to carry both
  // trackers through to "Chegada".
  for (int i = 0; i < 40; ++i) seguintes.push_back(no_solo(i < 35 ? 20 : 0));
  for (const Amostra& a : seguintes) {
    original.passo(a);
    retomado.passo(a);
  }
  EXPECT_EQ(json_texto(retomado.r.para_dict()), json_texto(original.r.para_dict()));
  EXPECT_EQ(retomado.r.fase, "Chegada");
}

TEST(DeDict, ChaveAusenteFicaComOValorInicial) {
  Cenario c;
  // The unknown key is ignored and does not come back in para_dict, while the one known key is
  // applied over a fresh state.
  const Rastreador r =
      Rastreador::de_dict(Json{{"fase", "Cruzeiro"}, {"desconhecida", 1}}, c.relogio);
  Json esperado = Rastreador(30, c.relogio).para_dict();
  esperado["fase"] = "Cruzeiro";
  EXPECT_EQ(json_texto(r.para_dict()), json_texto(esperado));
}

// Valid JSON of the wrong kind at the top level must give a new tracker with interval 30, not an
// exception.
TEST(DeDict, ObjetoQueNaoEObjetoDaUmRastreadorNovo) {
  Cenario c;
  const std::string novo = json_texto(Rastreador(30, c.relogio).para_dict());
  for (const char* s : {"null", "[]", "\"Cruzeiro\"", "42"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(json_texto(Rastreador::de_dict(Json::parse(s), c.relogio).para_dict()), novo);
  }
}

// A damaged resume file: each key whose value has the wrong type keeps its
// initial value while every other key is still restored.
TEST(DeDict, ValorDeTipoErradoFicaComOValorInicial) {
  Cenario c;
  voo_movimentado(c);
  const Json guardado = c.r.para_dict();
  const Json inicial = Rastreador(30, c.relogio).para_dict();
  // One bad element rejects the whole list: the expected result is the initial empty list, not the
  // list without that element.
  Json evento_ruim = guardado["eventos"];
  evento_ruim[0]["texto"] = 7;
  Json posicao_ruim = guardado["posicoes"];
  posicao_ruim.back().erase("lat");
  Json posicao_fracionaria = guardado["posicoes"];
  // Altitudes in stored positions must be whole numbers, unlike alt_ft in an Amostra, which may
  // have a fraction.
  posicao_fracionaria[0]["alt_ft"] = 100.5;
  Json ult_ruim = guardado["ult"];
  ult_ruim["no_chao"] = "sim";

  // Types are strict in both directions: 1 is not accepted as a boolean, nor true as a number.
  // Some values have a fitting type but are out of range, such as the unknown phase "Voando", an
  // interval of 0 or a touchdown rate of -3.
  struct Caso {
    const char* chave;
    Json valor;
  } casos[] = {
      {"fase", 5},
      {"fase", "Voando"},
      {"eventos", "nada"},
      {"eventos", evento_ruim},
      {"eventos", Json::array({1, 2})},
      {"posicoes", posicao_ruim},
      {"posicoes", posicao_fracionaria},
      {"posicoes", Json::object()},
      {"horas", Json{{"saida", 5}}},
      {"horas", Json{{"pouso", "ontem"}}},
      {"horas", "2025-01-01 12:00:00"},
      {"comb_inicial", "100"},
      {"comb_atual", true},
      {"comb_queimado", nullptr},
      {"comb_saida", Json::array()},
      {"distancia", true},
      {"toque_fpm", 1.5},
      {"toque_fpm", -3},
      {"toque_fpm", "185"},
      {"voou", 1},
      {"terminou", "true"},
      {"ult", ult_ruim},
      {"ult", Json{{"lat", 1}}},
      {"ult", 3},
      {"ult_pos_t", Json::array()},
      {"intervalo", 0},
      {"intervalo", "5"},
      {"vs_recentes", Json::array({1, "x"})},
      {"vs_recentes", 3},
      {"alt_max", Json::object()},
      {"agl_max", nullptr},
      {"flags", Json{{"vel", 1}}},
      {"flags", Json::array()},
      {"luz_punida", Json::array({1})},
      {"luz_punida", "subida"},
      {"t", nullptr},
      {"no_chao", 0},
      {"cont_troca", 2.5},
      {"cont_troca", "1"},
      {"t_no_ar", "1"},
      {"cont_parado", true},
      {"cont_movendo", 18446744073709551615ull},
      // Counters out of what samples can reach would overflow at the next sample.
      {"cont_troca", 9223372036854775807ll},
      {"cont_parado", -1},
      {"cont_movendo", 4294967296ll},
      {"toque_candidato", "x"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(testing::Message() << caso.chave << " = " << caso.valor.dump());
    // One key is damaged at a time, and the expected state takes the initial value for that key
    // alone, so harm spreading to its neighbours is caught.
    Json danificado = guardado;
    danificado[caso.chave] = caso.valor;
    Json esperado = guardado;
    esperado[caso.chave] = inicial[caso.chave];
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in an inner scope, and
    // the result is needed afterwards.
    Rastreador r(30, c.relogio);
    ASSERT_NO_THROW(r = Rastreador::de_dict(danificado, c.relogio));
    EXPECT_EQ(json_texto(r.para_dict()), json_texto(esperado));
  }
}

TEST(DeDict, PenalidadesEnormesDeUmArquivoDanificadoDaoNotaZero) {
  Cenario c;
  // The penalty is the largest signed 64-bit value, so adding two of them would overflow; the
  // score has to stop at 0 instead. The events themselves are well formed and are kept.
  const Json evento = {{"t", "2025-01-01 12:00:00"},
                       {"tipo", "alerta"},
                       {"texto", "x"},
                       {"penalidade", 9223372036854775807ll}};
  const auto r = Rastreador::de_dict(Json{{"eventos", Json::array({evento, evento})}}, c.relogio);
  ASSERT_EQ(r.eventos.size(), 2u);
  EXPECT_EQ(r.nota_prevista(), 0);
}

TEST(DeDict, ValoresAceitosAlemDaFormaEscrita) {
  Cenario c;
  struct Caso {
    const char* nome;
    Json entrada;
    const char* chave;
    Json esperado;
  } casos[] = {
      {"contador escrito com fração zero", Json{{"cont_troca", 2.0}}, "cont_troca", 2},
      {"taxa de toque inteira em ponto flutuante", Json{{"toque_fpm", 185.0}}, "toque_fpm", 185},
      {"toque nulo", Json{{"toque_fpm", nullptr}}, "toque_fpm", nullptr},
      {"evento sem penalidade conta 0",
       Json{{"eventos",
             Json::array({Json{{"t", "2025-01-01 12:00:00"}, {"tipo", "info"}, {"texto", "x"}}})}},
       "eventos",
       Json::array({Json{
           {"t", "2025-01-01 12:00:00"}, {"tipo", "info"}, {"texto", "x"}, {"penalidade", 0}}})},
      {"mais de seis velocidades verticais ficam as seis últimas",
       Json{{"vs_recentes", Json::array({1, 2, 3, 4, 5, 6, 7, 8})}}, "vs_recentes",
       Json::array({3.0, 4.0, 5.0, 6.0, 7.0, 8.0})},
      {"ult sem as chaves opcionais",
       Json{{"ult",
             [] {
               // Starts from a complete sample and removes the two optional keys, which must read
               // as unset and be written out again.
               Json u = para_json(no_solo());
               u.erase("combustivel_kg");
               u.erase("toque_fpm");
               return u;
             }()}},
       "ult", para_json(no_solo())},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Json d = Rastreador::de_dict(caso.entrada, c.relogio).para_dict();
    EXPECT_EQ(d[caso.chave], caso.esperado);
  }
}

TEST(AmostraJson, DezesseteChavesNaOrdemEIdaEVolta) {
  Amostra a = no_ar(12345.5, 12000, 250, -800);
  a.combustivel_kg = 4321.25;
  a.slew = true;
  const Json j = para_json(a);
  std::vector<std::string> chaves;
  for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"lat", "lon", "alt_ft", "agl_ft", "ias_kt", "gs_kt",
                                              "proa", "vs_fpm", "no_chao", "motores", "freio_estac",
                                              "luz_pouso", "combustivel_kg", "toque_fpm", "slew",
                                              "taxa_sim", "pushback"}));
  // An unset optional keeps its key with a null value, so the key count does not depend on the
  // data.
  EXPECT_TRUE(j["toque_fpm"].is_null());
  EXPECT_EQ(amostra_de_json(j), a);
  EXPECT_EQ(amostra_de_json(Json::parse(json_texto(j))), a);
}

TEST(AmostraJson, ChaveAusenteOuDeTipoErradoEhNomeada) {
  // A valid sample that each case spoils in one place, so the error can come from that key alone.
  const Json base = para_json(no_solo());
  struct Caso {
    const char* chave;
    Json valor;  // null here means: remove the key
  } casos[] = {{"lat", nullptr},        {"lat", "1"},        {"no_chao", 1},
               {"no_chao", nullptr},    {"taxa_sim", true},  {"pushback", nullptr},
               {"combustivel_kg", "5"}, {"toque_fpm", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(testing::Message() << caso.chave << " = " << caso.valor.dump());
    Json j = base;
    if (caso.valor.is_null())
      j.erase(caso.chave);
    else
      j[caso.chave] = caso.valor;
    try {
      amostra_de_json(j);
      ADD_FAILURE() << "aceitou uma amostra inválida";
    } catch (const std::invalid_argument& e) {
      // The message must hold the key in quotes, so whoever reads it can tell which value was bad.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + caso.chave + "\""),
                std::string::npos)
          << e.what();
    }
  }
  // Stricter than Rastreador::de_dict, which turns a non-object into a new tracker: a sample has
  // no sensible default, so the caller gets an exception.
  EXPECT_THROW(amostra_de_json(Json::array()), std::invalid_argument);
}

}  // namespace
}  // namespace darevuze::rastreio
