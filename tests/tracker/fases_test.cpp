/*
 * Steps a flight-phase tracker through scripted samples and checks the phase, counters, events and
 * times it holds afterwards. A test puts the tracker in a known state, with em_voo or by setting
 * fields of c.r, then feeds air or ground samples through passo or passos. A raw change between
 * air and ground has to repeat before no_chao flips, and the other phase rules wait for the sample
 * after that flip. The order and number of steps therefore matter, since they share the counters
 * in c.r and a virtual clock, which a plain passo moves on by one second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "auxiliar.h"

namespace darevuze::rastreio {
namespace {

using teste::Cenario;
using teste::no_ar;
using teste::no_solo;
using Fases = std::vector<std::string>;

// The step is clamped to 0 to 5 s before it is added to both the total and the airborne time. A
// step of -3 adds nothing and a gap of 7 s counts as 5, so a long pause between samples can't
// inflate either total.
TEST(Passo, DtFicaEntreZeroECincoSegundos) {
  struct Caso {
    double dt, t;
  } casos[] = {{-3, 0}, {0, 0}, {2.5, 2.5}, {5, 5}, {7, 5}, {1e9, 5}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.dt);
    Cenario c;
    c.em_voo("Cruzeiro");
    c.passo(no_ar(24000, 23000, 280, 0), caso.dt);
    EXPECT_EQ(c.r.t, caso.t);
    EXPECT_EQ(c.r.t_no_ar, caso.t);
  }
}

// The window is first in, first out: after vertical speeds 1 to 8, the values 1 and 2 are gone.
// The touchdown rate can come from this window, so its length decides how far back a steep descent
// still counts.
TEST(Passo, GuardaAsSeisUltimasVelocidadesVerticais) {
  Cenario c;
  c.em_voo("Cruzeiro");
  for (int vs = 1; vs <= 8; ++vs) c.passo(no_ar(24000, 23000, 280, vs));
  EXPECT_EQ(c.r.vs_recentes, (std::vector<double>{3, 4, 5, 6, 7, 8}));
}

// On the ground, raw airborne samples confirm a takeoff on the third in a row at
// the earliest, and only with speed above 40 kt or height above 50 ft.
TEST(ConfirmacaoDecolagem, PrecisaDeTresAmostrasEVelocidadeOuAltura) {
  struct Leitura {
    double ias, agl;
  };
  struct Caso {
    const char* nome;
    std::vector<Leitura> leituras;
    int confirma_em;  // 1-based; 0 = never
  } casos[] = {
      {"45 kt no chão da pista", {{45, 0}, {45, 0}, {45, 0}, {45, 0}}, 3},
      {"lento mas a 60 ft", {{30, 60}, {30, 60}, {30, 60}}, 3},
      {"35 kt a 40 ft, depois 45 kt", {{35, 40}, {35, 40}, {35, 40}, {45, 40}}, 4},
      {"exatamente 40 kt e 50 ft nunca", std::vector<Leitura>(10, {40, 50}), 0},
      {"duas amostras só", {{150, 100}, {150, 100}}, 0},
  };
  // In the third case three slow, low samples don't confirm, but they keep counting, so the fourth
  // confirms at once when it passes 40 kt. The limits are strict: ten samples at exactly 40 kt and
  // 50 ft leave the counter at 10 and no takeoff.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.r.fase = "Decolagem";
    int confirmou = 0;
    for (std::size_t i = 0; i < caso.leituras.size(); ++i) {
      Amostra a = no_ar(2500, caso.leituras[i].agl, caso.leituras[i].ias, 0);
      a.gs_kt = caso.leituras[i].ias;
      c.passo(a);
      if (!c.r.no_chao && !confirmou) {
        confirmou = static_cast<int>(i) + 1;
        EXPECT_EQ(c.r.cont_troca, 0);
        EXPECT_EQ(c.r.fase, "Subida");
        EXPECT_TRUE(c.r.voou);
        EXPECT_EQ(c.r.horas.decolagem, utc(c.relogio));
      }
    }
    EXPECT_EQ(confirmou, caso.confirma_em);
    if (!caso.confirma_em) {
      EXPECT_EQ(c.r.cont_troca, static_cast<long long>(caso.leituras.size()));
      EXPECT_FALSE(c.r.voou);
    }
  }
}

// A touch needs two raw ground samples in a row, so a single one only opens a pending change with
// a candidate rate. The next airborne sample has to clear both, or a later touchdown would inherit
// the count and rate of this bounce.
TEST(ConfirmacaoToque, ToqueCurtoNaoDeixaCandidato) {
  Cenario c;
  c.em_voo("Aproximação");
  c.passo(no_ar(2600, 100, 140, -700));
  Amostra chao = no_solo(130);
  chao.vs_fpm = -300;
  c.passo(chao);
  EXPECT_FALSE(c.r.no_chao);
  EXPECT_EQ(c.r.cont_troca, 1);
  EXPECT_EQ(c.r.toque_candidato, 700);
  c.passo(no_ar(2600, 100, 140, -100));
  EXPECT_FALSE(c.r.no_chao);
  EXPECT_EQ(c.r.cont_troca, 0);
  EXPECT_EQ(c.r.toque_candidato, std::nullopt);
  EXPECT_EQ(c.r.fase, "Aproximação");
  // Two in a row: confirmed on the second. The source's rate shows that the old
  // candidate (700) was dropped and a new one taken.
  chao.vs_fpm = -250;
  chao.toque_fpm = -250;
  c.passo(chao);
  EXPECT_FALSE(c.r.no_chao);
  c.passo(chao);
  EXPECT_TRUE(c.r.no_chao);
  EXPECT_EQ(c.r.cont_troca, 0);
  EXPECT_EQ(c.r.toque_candidato, std::nullopt);
  EXPECT_EQ(c.r.toque_fpm, 250);
  EXPECT_EQ(c.r.fase, "Pouso");
}

// The rate is fixed on the first raw ground sample and stored on the second. A non-zero rate from
// the source wins, as an absolute value; with none, or with zero, the steepest descent among the
// last six vertical speeds is used. Halves round to the even neighbour, so 184.5 gives 184 and
// 185.5 gives 186.
TEST(ConfirmacaoToque, TaxaDoToque) {
  struct Caso {
    const char* nome;
    std::vector<double> vs_antes;            // airborne samples before the touch
    double vs_toque;                         // first raw ground sample
    std::optional<double> toque_fpm;         // the source's rate on that sample
    std::optional<double> toque_fpm_depois;  // on the confirming sample
    long long esperado;
  } casos[] = {
      {"pelas seis últimas velocidades",
       {-700, -650, -600, -500, -300},
       -20,
       std::nullopt,
       std::nullopt,
       700},
      {"só as seis últimas contam",
       {-900, -700, -650, -600, -500, -300},
       -20,
       std::nullopt,
       std::nullopt,
       700},
      {"taxa da fonte, metade para par", {-700}, -20, -184.5, std::nullopt, 184},
      {"taxa da fonte, metade para par acima", {-700}, -20, -185.5, std::nullopt, 186},
      {"taxa positiva vale o valor absoluto", {-700}, -20, 250, std::nullopt, 250},
      {"taxa zero cai nas velocidades", {-300, -310}, -20, 0.0, std::nullopt, 310},
      {"o candidato é o da primeira amostra", {-700}, -20, -150, -900, 150},
      {"toque sem descer", {0, 0}, 0, std::nullopt, std::nullopt, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.em_voo("Aproximação");
    // The ground sample's own vertical speed enters the window too. Five airborne values plus that
    // one make six, so -700 stays inside; six plus one make seven, so the leading -900 drops out
    // and the result is again 700.
    for (double vs : caso.vs_antes) c.passo(no_ar(2600, 100, 140, vs));
    Amostra chao = no_solo(130);
    chao.vs_fpm = caso.vs_toque;
    chao.toque_fpm = caso.toque_fpm;
    c.passo(chao);
    chao.vs_fpm = 0;
    chao.toque_fpm = caso.toque_fpm_depois;
    c.passo(chao);
    EXPECT_EQ(c.r.toque_fpm, caso.esperado);
    EXPECT_EQ(c.textos("info").back(), "Toque com " + std::to_string(caso.esperado) + " fpm");
  }
}

// A touchdown counts when the airborne time reached 60 s or the height 300 ft;
// otherwise the hop is undone.
TEST(AceitacaoPouso, TempoNoArOuAltura) {
  struct Caso {
    const char* nome;
    std::optional<double> decolou_ha_s;  // at the confirming sample; nullopt = no takeoff time
    double agl_max;
    bool aceito;
    const char* descartado;  // event text when discarded
  } casos[] = {
      {"20 s e 120 ft", 20, 120, false,
       "Saída do solo descartada (20 s, 120 ft) — não conta como voo"},
      {"61 s e 100 ft", 61, 100, true, ""},
      {"30 s e 300 ft", 30, 300, true, ""},
      {"exatamente 60 s", 60, 0, true, ""},
      {"59,5 s e 299,5 ft", 59.5, 299.5, false,
       "Saída do solo descartada (60 s, 300 ft) — não conta como voo"},
      {"sem hora de decolagem, 400 ft", std::nullopt, 400, true, ""},
      {"sem hora de decolagem, 100 ft", std::nullopt, 100, false,
       "Saída do solo descartada (0 s, 100 ft) — não conta como voo"},
  };
  // The limits are compared before rounding: 59.5 s and 299.5 ft miss both, although the event
  // text shows 60 s and 300 ft. Without a takeoff time only the height can get the landing
  // accepted, and the text shows 0 s.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.em_voo("Aproximação");
    c.r.agl_max = caso.agl_max;
    c.r.alt_max = 2800;
    Amostra chao = no_solo(100);
    chao.toque_fpm = -200;
    c.passo(chao);
    // The airborne time is measured at the confirming sample, against a takeoff
    // time of whole seconds: give the clock the fraction of the case.
    if (caso.decolou_ha_s) {
      // For x = 59.5 the clock moves on by 0.5 s and the takeoff time is set 58.5 s back, on a
      // whole second. The next step adds 1 s, which makes exactly 59.5 s in the air.
      const double x = *caso.decolou_ha_s;
      c.relogio.avancar(x - std::floor(x));
      c.r.horas.decolagem = utc_de(c.relogio.agora() + 1 - x);
    } else
      c.r.horas.decolagem.reset();
    c.passo(chao);
    EXPECT_TRUE(c.r.no_chao);
    if (caso.aceito) {
      EXPECT_EQ(c.r.fase, "Pouso");
      EXPECT_EQ(c.r.toque_fpm, 200);
      EXPECT_EQ(c.r.horas.pouso, utc(c.relogio));
      EXPECT_TRUE(c.r.voou);
      EXPECT_EQ(c.textos().back(), "Toque com 200 fpm");
    } else {
      // The aircraft stays on the ground, but the flight times, the maxima and the flown flag are
      // cleared, so the hop can't affect a later flight.
      EXPECT_EQ(c.r.fase, "Táxi");
      EXPECT_EQ(c.r.toque_fpm, std::nullopt);
      EXPECT_FALSE(c.r.voou);
      EXPECT_EQ(c.r.horas.decolagem, std::nullopt);
      EXPECT_EQ(c.r.horas.pouso, std::nullopt);
      EXPECT_EQ(c.r.agl_max, 0);
      EXPECT_EQ(c.r.alt_max, 0);
      ASSERT_GE(c.r.eventos.size(), 2u);
      EXPECT_EQ(c.r.eventos[c.r.eventos.size() - 2],
                (Evento{utc(c.relogio), "info", caso.descartado, 0}));
      EXPECT_EQ(c.r.eventos.back().texto, "Táxi");
    }
    EXPECT_EQ(c.r.toque_candidato, std::nullopt);
  }
}

// No landing was accepted after the hop, so the next takeoff must write a new takeoff time and
// must not raise the go-around alert.
TEST(AceitacaoPouso, DepoisDoSaltoDescartadoAProximaDecolagemEhAPrimeira) {
  Cenario c;
  c.em_voo("Subida", 20);
  c.r.agl_max = 120;
  c.passos(no_solo(60), 2);
  ASSERT_EQ(c.r.fase, "Táxi");
  c.relogio.avancar(30);
  c.passos(no_ar(2600, 200, 150, 1500), 3);
  EXPECT_EQ(c.r.fase, "Subida");
  EXPECT_EQ(c.r.horas.decolagem, utc(c.relogio));
  EXPECT_TRUE(c.r.voou);
  for (const auto& e : c.r.eventos) EXPECT_NE(e.texto, "Arremetida após o toque");
}

// A takeoff after an accepted landing keeps the first takeoff time. The next touchdown overwrites
// the landing time and rate, and the score follows the stored rate: once 150 replaces 420, it goes
// from 90 back to 100.
TEST(Arremetida, DepoisDoPousoAceitoSobeEReescreveOToque) {
  Cenario c;
  c.em_voo("Aproximação");
  const auto decolagem = c.r.horas.decolagem;
  Amostra chao = no_solo(120);
  chao.toque_fpm = -420;
  c.passos(chao, 2);
  ASSERT_EQ(c.r.fase, "Pouso");
  const auto primeiro_pouso = c.r.horas.pouso;
  c.passos(no_ar(2700, 200, 130, 1500), 3);
  EXPECT_EQ(c.r.fase, "Subida");
  ASSERT_GE(c.r.eventos.size(), 2u);
  EXPECT_EQ(c.r.eventos.back(), (Evento{utc(c.relogio), "alerta", "Arremetida após o toque", 0}));
  EXPECT_EQ(c.r.eventos[c.r.eventos.size() - 2].texto, "Subida");
  EXPECT_EQ(c.r.horas.decolagem, decolagem);
  EXPECT_EQ(c.r.nota_prevista(), 90);  // only the landing of 420 fpm costs

  c.relogio.avancar(300);
  chao.toque_fpm = -150;
  c.passos(chao, 2);
  EXPECT_EQ(c.r.fase, "Pouso");
  EXPECT_EQ(c.r.toque_fpm, 150);
  EXPECT_NE(c.r.horas.pouso, primeiro_pouso);
  EXPECT_EQ(c.r.horas.pouso, utc(c.relogio));
  EXPECT_EQ(c.r.nota_prevista(), 100);
}

// The confirming sample only sets "Subida" or "Pouso". If the other rules ran on it as well, those
// phases would be skipped here, because the same sample already meets the condition for the next
// phase.
TEST(AmostraQueConfirma, NaoAplicaOutrasRegras) {
  // Takeoff confirmed while descending fast: "Subida", not "Descida".
  Cenario d;
  d.r.fase = "Decolagem";
  d.passos(no_ar(4000, 3000, 150, -900), 3);
  EXPECT_EQ(d.r.fase, "Subida");
  d.passo(no_ar(4000, 3000, 150, -900));
  EXPECT_EQ(d.r.fase, "Descida");

  // Touchdown confirmed below 35 kt: "Táxi de chegada" one sample later.
  Cenario p;
  p.em_voo("Aproximação");
  p.passos(no_solo(20), 2);
  EXPECT_EQ(p.r.fase, "Pouso");
  p.passo(no_solo(20));
  EXPECT_EQ(p.r.fase, "Táxi de chegada");
}

// Ground speed stays at zero here, so airspeed alone drives these changes. Above 40 kt a taxi or
// pushback becomes a takeoff run, and below 30 kt the run is abandoned. The gap between the two
// limits keeps the phase from flapping around one speed.
TEST(RegrasNoChao, AntesDaDecolagem) {
  struct Caso {
    const char* nome;
    const char* fase;
    double ias;
    const char* esperado;
  } casos[] = {
      {"táxi a 41 kt", "Táxi", 41, "Decolagem"},
      {"táxi a 40 kt", "Táxi", 40, "Táxi"},
      {"pushback a 45 kt", "Pushback", 45, "Decolagem"},
      {"corrida abandonada a 29 kt", "Decolagem", 29, "Táxi"},
      {"corrida a 30 kt continua", "Decolagem", 30, "Decolagem"},
      {"embarque rápido mas parado há pouco", "Embarque", 50, "Embarque"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.r.fase = caso.fase;
    Amostra a = no_solo(0);
    a.ias_kt = caso.ias;
    a.motores = true;
    c.passo(a);
    EXPECT_EQ(c.r.fase, caso.esperado);
  }
}

// Leaving the gate takes three moving samples in a row. The third picks the phase: taxi only with
// engines running and no pushback reported, otherwise pushback.
TEST(RegrasNoChao, SaidaDoPortao) {
  struct Caso {
    const char* nome;
    bool motores, pushback;
    const char* esperado;
  } casos[] = {
      {"motor ligado, sem pushback", true, false, "Táxi"},
      {"sem motor", false, false, "Pushback"},
      {"pushback com motor", true, true, "Pushback"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    Amostra a = no_solo(4);
    a.motores = caso.motores;
    a.pushback = caso.pushback;
    a.combustivel_kg = 5000;
    c.passos(a, 2);
    EXPECT_EQ(c.r.fase, "Embarque");
    // Worked out before the step, because passo moves the clock on by 1 s and the departure is
    // stamped with the new time.
    const std::string hora = utc_de(c.relogio.agora() + 1);
    c.passo(a);
    EXPECT_EQ(c.r.fase, caso.esperado);
    EXPECT_EQ(c.r.horas.saida, hora);
    EXPECT_EQ(c.r.comb_saida, 5000);
    EXPECT_EQ(c.textos("info"), (Fases{"Darevuze iniciado — combustível a bordo 5000 kg",
                                       "Saída do portão — combustível a bordo 5000 kg"}));
    c.passos(a, 5);
    EXPECT_EQ(c.r.horas.saida, hora);
  }
}

TEST(RegrasNoChao, PushbackSemMotorDepoisTaxi) {
  Cenario c;
  Amostra a = no_solo(3.5);
  c.passos(a, 3);
  EXPECT_EQ(c.r.fase, "Pushback");
  c.passos(a, 2);
  EXPECT_EQ(c.r.fase, "Pushback");
  // Still moving: the moving count is already above 3.
  a.motores = true;
  c.passo(a);
  EXPECT_EQ(c.r.fase, "Táxi");
  EXPECT_EQ(c.textos("fase"), (Fases{"Pushback", "Táxi"}));
}

// The end of the pushback signal isn't enough for taxi; the aircraft also has to move for three
// samples in a row. The stopped sample resets the count, so two samples at 5 kt reach 2 and the
// third completes it.
TEST(RegrasNoChao, PushbackTerminaComTresAmostrasEmMovimento) {
  Cenario c;
  Amostra a = no_solo(4);
  a.motores = true;
  a.pushback = true;
  c.passos(a, 3);
  ASSERT_EQ(c.r.fase, "Pushback");
  a.pushback = false;
  a.gs_kt = 0;  // stopped after the push: the moving count starts again
  c.passo(a);
  a.gs_kt = 5;
  c.passos(a, 2);
  EXPECT_EQ(c.r.fase, "Pushback");
  c.passo(a);
  EXPECT_EQ(c.r.fase, "Táxi");
}

// Arrival takes five nearly stopped samples in a row, with the engines off or the parking brake
// set. Stopping with engines running and no brake, as when holding during taxi, doesn't count.
TEST(RegrasNoChao, ChegadaESaidaDaChegada) {
  struct Caso {
    const char* nome;
    bool motores, freio;
    bool chega;
  } casos[] = {
      {"motores ligados e freio", true, true, true},
      {"motores desligados", false, false, true},
      {"motores ligados sem freio", true, false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.em_voo("Aproximação");
    c.passos(no_solo(20), 3);
    ASSERT_EQ(c.r.fase, "Táxi de chegada");
    Amostra parado = no_solo(0.5);
    parado.motores = caso.motores;
    parado.freio_estac = caso.freio;
    c.passos(parado, 4);
    EXPECT_EQ(c.r.fase, "Táxi de chegada");
    c.passo(parado);
    EXPECT_EQ(c.r.fase, caso.chega ? "Chegada" : "Táxi de chegada");
    EXPECT_EQ(c.r.terminou, caso.chega);
    if (!caso.chega) continue;
    const auto chegada = c.r.horas.chegada;
    EXPECT_EQ(chegada, utc(c.relogio));
    Amostra andando = no_solo(4);
    // Leaving the arrival phase takes five moving samples, against three at departure. It clears
    // the finished flag but keeps the arrival time already recorded.
    andando.motores = true;
    c.passos(andando, 4);
    EXPECT_EQ(c.r.fase, "Chegada");
    c.passo(andando);
    EXPECT_EQ(c.r.fase, "Táxi de chegada");
    EXPECT_FALSE(c.r.terminou);
    EXPECT_EQ(c.r.horas.chegada, chegada);
  }
}

// The limit is strict, so exactly 35.0 kt stays in "Pouso". Two samples at 60 kt confirm the
// touchdown first, and the third carries the speed under test.
TEST(RegrasNoChao, PousoViraTaxiAbaixoDe35Kt) {
  for (auto [gs, esperado] : {std::pair{34.9, "Táxi de chegada"}, {35.0, "Pouso"}}) {
    SCOPED_TRACE(gs);
    Cenario c;
    c.em_voo("Aproximação");
    c.passos(no_solo(60), 2);
    c.passo(no_solo(gs));
    EXPECT_EQ(c.r.fase, esperado);
  }
}

// One airborne sample runs per case, so the result shows which rule matched first. Being airborne
// after a landing gives a climb even at -800 ft/min. Approach needs less than 2500 ft above ground
// and a descent steeper than 200 ft/min, and it beats plain descent, which needs more than 500. An
// approach goes back to climb only above 1000 ft.
TEST(RegrasNoAr, PrimeiraRegraQueValeGanha) {
  struct Caso {
    const char* nome;
    const char* fase;
    double alt, agl, vs, alt_max;
    const char* esperado;
  } casos[] = {
      {"no ar depois do pouso", "Pouso", 500, 400, 0, 3000, "Subida"},
      {"no ar no táxi de chegada", "Táxi de chegada", 500, 400, -800, 3000, "Subida"},
      {"cruzeiro alto descendo", "Cruzeiro", 24000, 23000, -1500, 24000, "Descida"},
      {"cruzeiro baixo descendo: aproximação antes de descida", "Cruzeiro", 4000, 2000, -1500, 4000,
       "Aproximação"},
      {"subida baixa descendo devagar", "Subida", 3000, 2000, -300, 3100, "Aproximação"},
      {"2.500 ft acima do solo não é aproximação", "Cruzeiro", 6000, 2500, -300, 6000, "Cruzeiro"},
      {"-200 ft/min não é aproximação", "Descida", 3000, 2000, -200, 9000, "Descida"},
      {"aproximação subindo", "Aproximação", 3000, 1500, 600, 3000, "Subida"},
      {"aproximação subindo baixo demais", "Aproximação", 2000, 1000, 600, 3000, "Aproximação"},
      {"subindo a 500 ft/min não basta", "Cruzeiro", 20000, 19000, 500, 20000, "Cruzeiro"},
      {"cruzeiro subindo", "Cruzeiro", 20000, 19000, 600, 20000, "Subida"},
      {"subida descendo rápido", "Subida", 9000, 8000, -600, 9000, "Descida"},
      {"aproximação descendo rápido continua", "Aproximação", 2000, 1500, -900, 9000,
       "Aproximação"},
      {"-500 ft/min não é descida", "Subida", 9000, 8000, -500, 9000, "Subida"},
      {"subida nivelada", "Subida", 20000, 19000, 100, 22000, "Cruzeiro"},
      {"subida nivelada baixa demais para 85 %", "Subida", 18000, 17000, 100, 22000, "Subida"},
      {"descida nivelada a 5.000 ft", "Descida", 5000, 4000, 0, 5500, "Descida"},
      {"descida nivelada a 5.001 ft", "Descida", 5001, 4000, 0, 5500, "Cruzeiro"},
      {"vs de 300 ft/min não é nivelado", "Subida", 20000, 19000, 300, 20000, "Subida"},
      {"aproximação nivelada fica", "Aproximação", 6000, 5000, 0, 6000, "Aproximação"},
      {"decolagem vira subida só com 500 ft/min acima de 1.000 ft", "Decolagem", 3000, 1200, 800,
       3000, "Subida"},
  };
  // Level flight becomes cruise below 300 ft/min, above 5000 ft and near the highest altitude so
  // far, with 85 % as the limit. For a maximum of 22000 ft that is 18700 ft, so 20000 is cruise
  // and 18000 is still climb.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.em_voo(caso.fase, 600, caso.alt_max);
    if (std::string_view(caso.fase) == "Pouso" || std::string_view(caso.fase) == "Táxi de chegada")
      c.r.horas.pouso = utc(c.relogio);
    c.passo(no_ar(caso.alt, caso.agl, 200, caso.vs));
    EXPECT_EQ(c.r.fase, caso.esperado);
    EXPECT_FALSE(c.r.no_chao);
  }
}

// Only airborne samples raise the maxima. Otherwise a high airfield would lift the altitude that
// the 85 % cruise limit is measured against, and the height that gets a landing accepted.
TEST(RegrasNoAr, AltitudeMaximaSoNoAr) {
  Cenario c;
  Amostra alto = no_solo(0);
  alto.alt_ft = 13000;  // a high airfield
  alto.agl_ft = 10;
  c.passos(alto, 3);
  EXPECT_EQ(c.r.alt_max, 0);
  EXPECT_EQ(c.r.agl_max, 0);
  c.em_voo("Cruzeiro");
  c.passo(no_ar(24000, 23000, 280, 0));
  c.passo(no_ar(23000, 22500, 280, 0));
  EXPECT_EQ(c.r.alt_max, 24000);
  EXPECT_EQ(c.r.agl_max, 23000);
}

}  // namespace
}  // namespace darevuze::rastreio
