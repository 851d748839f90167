/*
 * Checks the totals the tracker keeps during a flight and the report made from them. Some tests
 * feed samples through a scenario, which advances the virtual clock before each one; others write
 * totals and times straight into the tracker and call the function that reads them. Fuel, distance
 * and position records depend on what earlier samples left behind, so the order of the samples
 * decides the result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "auxiliar.h"

namespace darevuze::rastreio {
namespace {

using teste::Cenario;
using teste::no_ar;
using teste::no_solo;
using Textos = std::vector<std::string>;
using Kg = std::optional<double>;

// Fuel counts as burnt only when it falls by less than 150 kg between readings with the engines
// running. For 5000, 4990, 6000, 5990, 5700 the two falls of 10 give 20. Without engines nothing
// is burnt, and the fuel used is also 0 because the final load exceeds the initial one.
TEST(Combustivel, SoQuedasPequenasComMotorContam) {
  struct Caso {
    const char* nome;
    std::vector<double> cargas;
    bool motores;
    double queimado;
    std::optional<long long> usado;
  } casos[] = {
      {"motor ligado: subida e queda de 290 não contam",
       {5000, 4990, 6000, 5990, 5700},
       true,
       20,
       20},
      {"sem motor", {5000, 4990, 6000, 5990, 5700}, false, 0, 0},
      {"queda de 150 não conta, de 149,5 conta", {5000, 4850, 4700.5}, true, 149.5, 150},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    Amostra a = no_solo();
    a.motores = caso.motores;
    for (double kg : caso.cargas) {
      a.combustivel_kg = kg;
      c.passo(a);
    }
    EXPECT_EQ(c.r.comb_queimado, caso.queimado);
    EXPECT_EQ(c.r.comb_inicial, caso.cargas.front());
    EXPECT_EQ(c.r.comb_atual, caso.cargas.back());
    EXPECT_EQ(c.r.comb_saida, std::nullopt);
    EXPECT_EQ(c.r.combustivel_usado(), caso.usado);
    EXPECT_EQ(c.textos(), Textos{"Darevuze iniciado — combustível a bordo 5000 kg"});
  }
}

// The starting event waits for the first fuel figure, so a sample without one logs nothing and
// leaves the initial load empty.
TEST(Combustivel, AmostraSemLeituraNaoMudaNada) {
  Cenario c;
  Amostra a = no_solo();
  a.motores = true;
  c.passo(a);
  EXPECT_TRUE(c.r.eventos.empty());
  EXPECT_EQ(c.r.comb_inicial, std::nullopt);
  a.combustivel_kg = 5000;
  c.passo(a);
  a.combustivel_kg.reset();
  c.passo(a);
  a.combustivel_kg = 4980;
  c.passo(a);
  // The drop is measured from the last figure, across the sample without one.
  EXPECT_EQ(c.r.comb_queimado, 20);
  EXPECT_EQ(c.r.comb_atual, 4980);
}

TEST(Combustivel, EventoInicialArredondaMetadeParaPar) {
  for (auto [kg, texto] : {std::pair{3980.5, "3980"}, {3981.5, "3982"}, {3981.4, "3981"}}) {
    SCOPED_TRACE(kg);
    Cenario c;
    Amostra a = no_solo();
    a.combustivel_kg = kg;
    c.passo(a);
    EXPECT_EQ(c.textos(),
              Textos{std::string("Darevuze iniciado — combustível a bordo ") + texto + " kg"});
  }
}

// The sources are tried in order: a measured burn, then the load at departure if it is greater
// than the current one, then the initial load less the current one, held at 0. With 4000 at
// departure, 5000 at first and 4200 now, the second source does not apply and the answer is 800.
TEST(CombustivelUsado, QuatroCasos) {
  struct Caso {
    const char* nome;
    double queimado;
    Kg saida, inicial, atual;
    std::optional<long long> esperado;
  } casos[] = {
      {"queima medida, metade para par", 12.5, 5000, 5000, 100, 12},
      {"saída maior que a atual", 0, 5000, 5200, 4200, 800},
      {"saída sem inicial", 0, 5000, std::nullopt, 4200, 800},
      {"saída menor que a atual: pela inicial", 0, 4000, 5000, 4200, 800},
      {"sem saída: inicial menos atual", 0, std::nullopt, 5000, 4800, 200},
      {"inicial menos atual não fica negativo", 0, std::nullopt, 5000, 5700, 0},
      {"sem atual", 0, std::nullopt, 5000, std::nullopt, std::nullopt},
      {"sem leitura nenhuma", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.r.comb_queimado = caso.queimado;
    c.r.comb_saida = caso.saida;
    c.r.comb_inicial = caso.inicial;
    c.r.comb_atual = caso.atual;
    EXPECT_EQ(c.r.combustivel_usado(), caso.esperado);
  }
}

// Long steps and steps made in slew are left out, which keeps jumps in position from inflating the
// total. At about 60 nm per degree of latitude, 0.005 degrees is 0.3 nm and 0.1 degrees is 6 nm.
TEST(Distancia, SomaPassosMenoresQue5Nm) {
  struct Caso {
    const char* nome;
    double dlat;
    bool slew;
    bool conta;
  } casos[] = {
      {"0,3 nm", 0.005, false, true},
      {"6 nm", 0.1, false, false},
      {"0,3 nm em slew", 0.005, true, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    Amostra a = no_solo(10);
    c.passo(a);
    EXPECT_EQ(c.r.distancia, 0);
    Amostra b = a;
    b.lat += caso.dlat;
    b.slew = caso.slew;
    c.passo(b);
    EXPECT_DOUBLE_EQ(c.r.distancia, caso.conta ? dist_nm(a.lat, a.lon, b.lat, b.lon) : 0.0);
    // The next step is measured from the sample just seen, whatever happened to it.
    Amostra d = b;
    d.lat += 0.005;
    d.slew = false;
    c.passo(d);
    EXPECT_DOUBLE_EQ(c.r.distancia, (caso.conta ? dist_nm(a.lat, a.lon, b.lat, b.lon) : 0.0) +
                                        dist_nm(b.lat, b.lon, d.lat, d.lon));
  }
  EXPECT_NEAR(dist_nm(0, 0, 0.005, 0), 0.3, 0.001);
}

// The first sample records a position, and later ones do once tracker time has moved on by at
// least the interval. With steps of 2 s and an interval of 5, sample 1 is at 2 s, sample 3 at 6 s
// is too soon and sample 4 at 8 s is due. A step counts for between 0 and 5 s, whatever the clock
// does.
TEST(Posicoes, IntervaloEmTempoDoRastreador) {
  struct Caso {
    const char* nome;
    double intervalo, dt;
    int amostras;
    std::vector<int> com_posicao;  // 1-based sample numbers
  } casos[] = {
      {"intervalo 5, passos de 1 s", 5, 1, 12, {1, 6, 11}},
      {"intervalo 30, passos de 1 s", 30, 1, 61, {1, 31, 61}},
      {"intervalo 5, passos de 2 s", 5, 2, 7, {1, 4, 7}},
      {"passos longos contam 5 s", 5, 60, 3, {1, 2, 3}},
      {"passos negativos não contam", 5, -1, 4, {1}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c(caso.intervalo);
    std::vector<int> com;
    for (int i = 1; i <= caso.amostras; ++i) {
      const auto antes = c.r.posicoes.size();
      c.passo(no_solo(), caso.dt);
      if (c.r.posicoes.size() != antes) {
        com.push_back(i);
        EXPECT_EQ(c.r.ult_pos_t, c.r.t);
        EXPECT_EQ(c.r.posicoes.back().t, utc(c.relogio));
      }
    }
    EXPECT_EQ(com, caso.com_posicao);
  }
}

// An interval of 1 s records each sample here. The third one confirms the departure, and its
// position already carries the new phase, so it must be stored after the phase rules have run.
// Heading 359.6 becomes 360 and not 0.
TEST(Posicoes, RegistroArredondadoComAFaseDepoisDasRegras) {
  Cenario c(1);
  Amostra a = no_solo(12.5);
  a.motores = true;
  c.passos(a, 2);
  a.lat = -23.435567946599807;
  a.lon = -46.473085;
  a.alt_ft = 2460.5;
  a.proa = 359.6;
  a.vs_fpm = -180.5;
  c.passo(a);  // the gate departure
  ASSERT_EQ(c.r.posicoes.size(), 3u);
  EXPECT_EQ(c.r.posicoes.back(),
            (Posicao{"2025-01-01 12:00:03", -23.43557, -46.47308, 2460, 12, 360, -180, "Táxi"}));
  EXPECT_EQ(json_texto(para_json(c.r.posicoes.back())),
            "{\"t\":\"2025-01-01 12:00:03\",\"lat\":-23.43557,\"lon\":-46.47308,\"alt_ft\":2460,"
            "\"vel_kt\":12,\"proa\":360,\"vs_fpm\":-180,\"fase\":\"T\\u00e1xi\"}");
}

// Time runs from the gate departure, or the takeoff if that is empty, to the arrival, else the
// landing, else the clock. An arrival wins over a landing: 10:00 to 10:40 is 40, not 30. A missing
// start or a clock behind the start gives 0.
TEST(Minutos, DaSaidaOuDecolagemAteChegadaPousoOuAgora) {
  using H = std::optional<std::string>;
  struct Caso {
    const char* nome;
    H saida, decolagem, pouso, chegada;
    const char* agora;
    long long minutos;
  } casos[] = {
      {"90,5 min metade para par",
       "2025-01-01 10:00:00",
       {},
       {},
       "2025-01-01 11:30:30",
       "2025-01-01 12:00:00",
       90},
      {"91,5 min metade para par",
       "2025-01-01 10:00:00",
       {},
       {},
       "2025-01-01 11:31:30",
       "2025-01-01 12:00:00",
       92},
      {"sem saída nem decolagem",
       {},
       {},
       "2025-01-01 11:00:00",
       "2025-01-01 11:30:00",
       "2025-01-01 12:00:00",
       0},
      {"saída antes da decolagem",
       "2025-01-01 10:00:00",
       "2025-01-01 10:10:00",
       {},
       "2025-01-01 11:00:00",
       "2025-01-01 12:00:00",
       60},
      {"decolagem até pouso",
       {},
       "2025-01-01 10:00:00",
       "2025-01-01 10:45:00",
       {},
       "2025-01-01 12:00:00",
       45},
      {"chegada antes do pouso",
       "2025-01-01 10:00:00",
       {},
       "2025-01-01 10:30:00",
       "2025-01-01 10:40:00",
       "2025-01-01 12:00:00",
       40},
      {"até agora", "2025-01-01 11:40:00", {}, {}, {}, "2025-01-01 12:00:00", 20},
      {"relógio atrasado", "2025-01-01 12:30:00", {}, {}, {}, "2025-01-01 12:00:00", 0},
      {"passando da meia-noite",
       "2024-12-31 23:50:00",
       {},
       {},
       "2025-01-01 00:20:00",
       "2025-01-01 12:00:00",
       30},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.relogio.definir(*ler_utc(caso.agora));
    c.r.horas = Horas{caso.saida, caso.decolagem, caso.pouso, caso.chegada};
    EXPECT_EQ(c.r.minutos(), caso.minutos);
  }
}

// The clock's fraction of a second must be kept. Cut to whole seconds, 630.01 s would be 10.5 min
// and round to the even 10 instead of 11.
TEST(Minutos, AgoraComFracao) {
  Cenario c;
  c.r.horas.saida = "2025-01-01 11:40:00";
  c.relogio.definir(*ler_utc("2025-01-01 11:50:29") + 0.99);  // 10.4998 min
  EXPECT_EQ(c.r.minutos(), 10);
  c.relogio.avancar(0.02);  // 10.5002 min
  EXPECT_EQ(c.r.minutos(), 11);
}

// Values never seen are null and not 0, while the arrival takes the current clock.
TEST(Pirep, AntesDeQualquerAmostra) {
  Cenario c;
  EXPECT_EQ(json_texto(c.r.pirep()),
            "{\"hora_saida\":null,\"hora_decolagem\":null,\"hora_pouso\":null,"
            "\"hora_chegada\":\"2025-01-01 12:00:00\",\"minutos_voo\":0,\"combustivel_kg\":null,"
            "\"distancia_nm\":0.0,\"taxa_pouso_fpm\":null,\"lat\":null,\"lon\":null,"
            "\"comentario\":\"\"}");
}

// The arrival is filled in for the report alone: the flight time still ends at the landing, 12:00
// to 13:20 or 80 min, and not at 13:31:07. The latitude goes out unrounded, unlike in the recorded
// positions.
TEST(Pirep, EnviadoAntesDaChegada) {
  Cenario c;
  c.r.horas = Horas{"2025-01-01 12:00:00", "2025-01-01 12:10:00", "2025-01-01 13:20:00", {}};
  c.relogio.definir(*ler_utc("2025-01-01 13:31:07"));
  c.r.distancia = 412.25;  // exact half: to even
  c.r.toque_fpm = 185;
  c.r.comb_inicial = 5000;
  c.r.comb_atual = 4200;
  Amostra a = no_solo();
  a.lat = -22.8099871;
  a.lon = -43.2505;
  c.r.ult = a;
  const std::string antes = json_texto(c.r.para_dict());
  EXPECT_EQ(json_texto(c.r.pirep("Voo tranquilo, pouso às 13:20")),
            "{\"hora_saida\":\"2025-01-01 12:00:00\",\"hora_decolagem\":\"2025-01-01 12:10:00\","
            "\"hora_pouso\":\"2025-01-01 13:20:00\",\"hora_chegada\":\"2025-01-01 13:31:07\","
            "\"minutos_voo\":80,\"combustivel_kg\":800,\"distancia_nm\":412.2,"
            "\"taxa_pouso_fpm\":185,\"lat\":-22.8099871,\"lon\":-43.2505,"
            "\"comentario\":\"Voo tranquilo, pouso \\u00e0s 13:20\"}");
  // Building the report must leave the tracker's state unchanged, including its empty arrival
  // time.
  EXPECT_EQ(json_texto(c.r.para_dict()), antes);
}

}  // namespace
}  // namespace darevuze::rastreio
