/*
 * Feeds a scenario's tracker sample by sample and checks which alerts it logs and what score they
 * leave. A test sets the flight phase directly or through em_voo, sends samples with passo or
 * passos, then reads the alert texts, the penalties and nota_prevista. Speed, slew, rate and brake
 * rules keep a flag between samples, so an alert marks the start of an occurrence. The light rule
 * instead remembers the directions already punished. The last test sends no samples and sets
 * events and touchdown rate by hand.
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
using Textos = std::vector<std::string>;

// The rule leaves a margin over the limits named in the text: it needs an altitude below 9,800 ft
// and a speed above 255 kt. Both edges are strict, so 9,799 ft at 256 kt counts, while 9,800 ft or
// 255 kt does not.
TEST(InfracaoVelocidade, LimitesDe9800FtE255Kt) {
  struct Caso {
    const char* nome;
    bool no_ar;
    double alt, ias;
    const char* evento;  // empty = none
  } casos[] = {
      {"9.799 ft a 256 kt", true, 9799, 256,
       "Acima de 250 kt abaixo de 10.000 ft (256 kt a 9799 ft)"},
      {"255 kt", true, 9799, 255, ""},
      {"9.800 ft", true, 9800, 256, ""},
      {"valores arredondados metade para par", true, 8500.5, 262.5,
       "Acima de 250 kt abaixo de 10.000 ft (262 kt a 8500 ft)"},
      {"no chão a 300 kt", false, 2000, 300, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    Amostra a = no_ar(caso.alt, caso.alt - 1000, caso.ias, 0);
    if (caso.no_ar) {
      c.em_voo("Cruzeiro");
    } else {
      a.no_chao = true;
      a.agl_ft = 0;
      c.r.fase = "Decolagem";
    }
    c.passo(a);
    const Textos alertas = c.textos("alerta");
    if (*caso.evento) {
      ASSERT_EQ(alertas, Textos{caso.evento});
      EXPECT_EQ(c.r.eventos.back().penalidade, 5);
      EXPECT_EQ(c.r.nota_prevista(), 95);
    } else {
      EXPECT_TRUE(alertas.empty());
    }
    ASSERT_EQ(c.r.flags.size(), 4u);
    EXPECT_EQ(c.r.flags[0], (std::pair<std::string, bool>{"vel", *caso.evento != 0}));
  }
}

// Sixty fast samples give one alert because the flag stays up. The 240 kt sample lowers it, so the
// next fast one opens a second occurrence.
TEST(InfracaoVelocidade, UmEventoPorOcorrencia) {
  Cenario c;
  c.em_voo("Descida");
  const Amostra rapido = no_ar(8000, 7000, 290, -1000);
  c.passos(rapido, 60);
  EXPECT_EQ(c.textos("alerta").size(), 1u);
  c.passo(no_ar(8000, 7000, 240, -1000));
  c.passo(rapido);
  EXPECT_EQ(c.textos("alerta").size(), 2u);
}

// Each direction is punished once, and its key is then kept in luz_punida. Two penalties of 5
// leave 90.
TEST(InfracaoLuz, UmaVezNaSubidaEUmaNaDescida) {
  Cenario c;
  c.em_voo("Subida", 600, 5000);
  Amostra subindo = no_ar(5000, 2000, 200, 1500);
  subindo.luz_pouso = false;
  c.passos(subindo, 10);
  EXPECT_EQ(c.textos("alerta"), Textos{"Luz de pouso desligada abaixo de 10.000 ft na subida"});
  EXPECT_EQ(c.r.eventos.back().penalidade, 5);

  Amostra aproximando = no_ar(3000, 2000, 180, -800);
  aproximando.luz_pouso = false;
  c.passos(aproximando, 5);
  ASSERT_EQ(c.r.fase, "Aproximação");
  EXPECT_EQ(c.textos("alerta"), (Textos{"Luz de pouso desligada abaixo de 10.000 ft na subida",
                                        "Luz de pouso desligada abaixo de 10.000 ft na descida"}));

  // Go-around, second climb and approach with the light still off: no more.
  c.passos(subindo, 5);
  ASSERT_EQ(c.r.fase, "Subida");
  c.passos(aproximando, 5);
  ASSERT_EQ(c.r.fase, "Aproximação");
  EXPECT_EQ(c.textos("alerta").size(), 2u);
  EXPECT_EQ(c.r.luz_punida, (Textos{"subida", "descida"}));
  EXPECT_EQ(c.r.nota_prevista(), 90);
}

// In descent the rule stops at 300 ft above the ground: 300 is quiet, 301 counts. Its upper edge
// lies below the 10,000 ft named in the text, since 9,600 ft is quiet and 9,499 ft counts.
TEST(InfracaoLuz, ForaDaJanelaNaoConta) {
  struct Caso {
    const char* nome;
    const char* fase;
    double alt, agl, vs;
    const char* chave;  // empty = none
  } casos[] = {
      {"descida a 9.600 ft", "Descida", 9600, 8000, -1500, ""},
      {"descida a 9.499 ft", "Descida", 9499, 8000, -1500, "descida"},
      {"exatamente 300 ft acima do solo", "Aproximação", 2000, 300, -700, ""},
      {"301 ft acima do solo", "Aproximação", 2000, 301, -700, "descida"},
      {"cruzeiro", "Cruzeiro", 8000, 7000, 0, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.em_voo(caso.fase, 600, caso.alt);
    Amostra a = no_ar(caso.alt, caso.agl, 200, caso.vs);
    a.luz_pouso = false;
    c.passo(a);
    ASSERT_EQ(c.r.fase, caso.fase);
    if (*caso.chave)
      EXPECT_EQ(c.textos("alerta"),
                Textos{std::string("Luz de pouso desligada abaixo de 10.000 ft na ") + caso.chave});
    else
      EXPECT_TRUE(c.textos("alerta").empty());
  }
}

TEST(InfracaoLuz, NoChaoNaoConta) {
  Cenario c;
  c.r.fase = "Decolagem";
  Amostra a = no_solo(120);
  a.luz_pouso = false;
  a.agl_ft = 400;  // a bad ground reading does not make it airborne
  a.motores = true;
  c.passos(a, 3);
  EXPECT_TRUE(c.textos("alerta").empty());
}

// Slew counts even when parked. Ten samples log one event, stamped 12:00:01 because the clock
// advances a second before the first sample is handled.
TEST(InfracaoSlew, ParadoNoPortao) {
  Cenario c;
  Amostra a = no_solo();
  a.slew = true;
  c.passos(a, 10);
  ASSERT_EQ(c.r.eventos.size(), 1u);
  EXPECT_EQ(c.r.eventos[0], (Evento{"2025-01-01 12:00:01", "alerta", "Modo slew usado", 10}));
  EXPECT_EQ(c.r.nota_prevista(), 90);
}

// The rate must exceed 1.01, so 1.01 itself is quiet. The text keeps six significant digits
// without trailing zeros: 4.1234567 becomes 4.12346 and 1.0100001 shows as 1.01.
TEST(InfracaoAcelerada, SoNoArComTextoEmFormatoGeral) {
  struct Caso {
    const char* nome;
    double taxa;
    const char* evento;
  } casos[] = {
      {"2 vira 2", 2, "Simulação acelerada (2x) em voo"},
      {"1,5", 1.5, "Simulação acelerada (1.5x) em voo"},
      {"seis algarismos", 4.1234567, "Simulação acelerada (4.12346x) em voo"},
      {"16", 16, "Simulação acelerada (16x) em voo"},
      {"1,01 não conta", 1.01, ""},
      {"1,0100001 conta", 1.0100001, "Simulação acelerada (1.01x) em voo"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.r.fase = "Decolagem";
    Amostra a = no_ar(2600, 100, 150, 1500);
    a.taxa_sim = caso.taxa;
    a.no_chao = true;
    c.passos(a, 3);  // on the ground: nothing
    EXPECT_TRUE(c.textos("alerta").empty());
    a.no_chao = false;
    // The rule follows the tracker's own ground state, not the sample's. Two airborne samples
    // leave it on the ground; the third changes it and logs the alert at once.
    c.passos(a, 2);
    EXPECT_TRUE(c.r.no_chao);
    EXPECT_TRUE(c.textos("alerta").empty());
    c.passo(a);  // confirms the takeoff
    ASSERT_FALSE(c.r.no_chao);
    if (*caso.evento) {
      EXPECT_EQ(c.r.eventos.back(), (Evento{utc(c.relogio), "alerta", caso.evento, 10}));
      EXPECT_EQ(c.r.nota_prevista(), 90);
    } else {
      EXPECT_TRUE(c.textos("alerta").empty());
    }
  }
}

// The ground speed must exceed 5 kt, so 6 counts and 5 does not.
TEST(InfracaoFreio, EmMovimentoAcimaDe5Kt) {
  for (auto [gs, eventos] : {std::pair{6.0, 1u}, {5.0, 0u}}) {
    SCOPED_TRACE(gs);
    Cenario c;
    Amostra a = no_solo(gs);
    a.freio_estac = true;
    a.motores = true;
    c.passos(a, 5);
    const Textos alertas = c.textos("alerta");
    ASSERT_EQ(alertas.size(), eventos);
    if (eventos) {
      EXPECT_EQ(alertas[0], "Freio de estacionamento acionado em movimento");
      // Searched by type, since a moving aircraft with engines running can log a phase change
      // after the alert.
      for (const auto& e : c.r.eventos)
        if (e.tipo == "alerta") EXPECT_EQ(e.penalidade, 10);
      EXPECT_EQ(c.r.nota_prevista(), 90);
    }
  }
}

// One sample can break several rules, and the alerts come out in the order of the flags list. The
// list also keeps an entry for a rule that was not broken, here rate.
TEST(Infracoes, MesmaAmostraNaOrdemVelocidadeSlewFreio) {
  Cenario c;
  c.em_voo("Descida");
  Amostra a = no_ar(5000, 4000, 300, -1000);
  a.slew = true;
  a.freio_estac = true;
  c.passo(a);
  EXPECT_EQ(c.textos("alerta"),
            (Textos{"Acima de 250 kt abaixo de 10.000 ft (300 kt a 5000 ft)", "Modo slew usado",
                    "Freio de estacionamento acionado em movimento"}));
  std::vector<std::string> chaves;
  for (const auto& [k, v] : c.r.flags) chaves.push_back(k);
  EXPECT_EQ(chaves, (Textos{"vel", "slew", "rate", "freio"}));
}

// The saved state carries the raised flags. Without them the resumed tracker would take the same
// fast descent for a new occurrence and charge it again.
TEST(Infracoes, FlagGuardadaNaoPenalizaDeNovoAoRetomar) {
  Cenario c;
  c.em_voo("Descida");
  const Amostra rapido = no_ar(8000, 7000, 290, -1000);
  c.passo(rapido);
  ASSERT_EQ(c.textos("alerta").size(), 1u);
  Rastreador retomado = Rastreador::de_dict(c.r.para_dict(), c.relogio);
  retomado.amostra(rapido);
  EXPECT_EQ(retomado.eventos.size(), c.r.eventos.size());
}

// The score is 100 less the penalties and a charge for the touchdown rate: nothing at 349, 10 at
// 350, 25 at 520 and 699, 40 at 700. So 5 + 10 with 520 gives 100 - 15 - 25 = 60. The result is
// held between 0 and 100, so a penalty of -20 gives 100 and not 120.
TEST(NotaPrevista, PenalidadesEToque) {
  struct Caso {
    const char* nome;
    std::vector<long long> penalidades;
    std::optional<long long> toque;
    int nota;
  } casos[] = {
      {"5 + 10 e toque de 520", {5, 10}, 520, 60},
      {"toque de 349", {}, 349, 100},
      {"toque de 350", {}, 350, 90},
      {"toque de 699", {}, 699, 75},
      {"toque de 700", {}, 700, 60},
      {"sem toque", {10}, std::nullopt, 90},
      {"penalidades somando 130", {40, 40, 40, 10}, std::nullopt, 0},
      {"penalidades e toque passando de 100", {10, 10, 10, 10, 10, 10}, 700, 0},
      {"penalidade negativa de um arquivo editado não passa de 100", {-20}, std::nullopt, 100},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.r.evento("Darevuze iniciado");  // penalty 0
    for (long long p : caso.penalidades) c.r.evento("falta", "alerta", p);
    c.r.toque_fpm = caso.toque;
    EXPECT_EQ(c.r.nota_prevista(), caso.nota);
  }
}

}  // namespace
}  // namespace darevuze::rastreio
