/*
 * Table-driven checks of the tracker's pure helpers: rounding, UTC text, great-circle distance and
 * the landing class and penalty. Each table pairs inputs with exact results, and SCOPED_TRACE
 * names the case that failed. The distance table leans on the two-argument arredondar tested above
 * it, so a rounding fault shows there too. The locale test is the one that changes process-wide
 * state, and it puts that state back before its first assertion.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "auxiliar.h"

namespace darevuze::rastreio {
namespace {

// Exact halves go to the even neighbour (184.5 gives 184, 185.5 gives 186), while a hair to either
// side rounds normally. Values beyond long long stop at its limits instead of overflowing in the
// cast.
TEST(Arredondar, InteiroMetadesParaPar) {
  struct Caso {
    double x;
    long long esperado;
  } casos[] = {{2.5, 2},  {3.5, 4},           {-2.5, -2},         {-3.5, -4},     {0.5, 0},
               {1.5, 2},  {184.5, 184},       {185.5, 186},       {2.4999999, 2}, {2.5000001, 3},
               {-0.4, 0}, {1e300, LLONG_MAX}, {-1e300, LLONG_MIN}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(arredondar(c.x), c.esperado);
  }
}

// The decision rests on the exact value of the double, not on a scaled copy: 2.675 * 100 gives
// exactly 267.5 in floating point, which would round to 2.68, though the stored number is just
// under the half.
TEST(Arredondar, CasasDecimaisPeloValorBinarioExato) {
  struct Caso {
    double x;
    int casas;
    double esperado;
  } casos[] = {
      {2.675, 2, 2.67},                                      // binary value lies below the half
      {0.125, 2, 0.12},                                      // exact half: to even
      {0.375, 2, 0.38},                                      // exact half: to even
      {0.25, 1, 0.2},                                        // exact half
      {0.35, 1, 0.3},                                        // 0.34999…
      {0.45, 1, 0.5},                                        // 0.450000000000000011…
      {888.54, 1, 888.5},       {-46.473085, 5, -46.47308},  // -46.4730849999… in binary
      {1.000005, 5, 1.00001},                                // 1.00000500000000003… in binary
      {0.000005, 5, 0.00001},                                // 5.000000000000000409e-06
      {12.345678, 5, 12.34568},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.x << " a " << c.casas << " casas");
    EXPECT_EQ(arredondar(c.x, c.casas), c.esperado);
  }
  // NaN differs even from itself, so it can't be a row compared with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(arredondar(std::nan(""), 2)));
}

// The window may switch the C locale to one with a decimal comma.
TEST(Arredondar, IndependeDaLocalidade) {
  // Copied at once, because later setlocale calls may overwrite the text behind the returned
  // pointer.
  const std::string antes = std::setlocale(LC_NUMERIC, nullptr);
  bool trocou = false;
  // Linux names first, then the Windows ones (the pilots' Brazilian locale).
  for (const char* nome : {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8", "de_DE.utf8",
                           "Portuguese_Brazil.1252", "pt-BR", "German_Germany.1252", "de-DE"})
    if (std::setlocale(LC_NUMERIC, nome)) {
      trocou = true;
      break;
    }
  // Skipping returns from the test here; no setlocale call succeeded, so there is nothing to
  // restore.
  if (!trocou) GTEST_SKIP() << "nenhuma localidade com vírgula decimal instalada";
  const std::string virgula = std::localeconv()->decimal_point;
  const double r = arredondar(2.675, 2);
  teste::Cenario c;
  c.em_voo("Cruzeiro");
  Amostra a = teste::no_ar(24000, 23000, 280, 0);
  a.taxa_sim = 1.5;
  c.passo(a);
  // Restored before the first ASSERT, which returns on failure and would leave the decimal comma
  // on for the tests that follow.
  std::setlocale(LC_NUMERIC, antes.c_str());
  ASSERT_EQ(virgula, ",") << "the locale chosen must write a decimal comma";
  EXPECT_EQ(r, 2.67);
  EXPECT_EQ(c.textos("alerta"), std::vector<std::string>{"Simulação acelerada (1.5x) em voo"});
}

TEST(Utc, FormataEReleOMesmoInstante) {
  struct Caso {
    double epoch;
    const char* texto;
  } casos[] = {
      {0, "1970-01-01 00:00:00"},
      {1735732800.0, "2025-01-01 12:00:00"},
      {1735732800.999, "2025-01-01 12:00:00"},  // the fraction is dropped, not rounded
      {951782400.0, "2000-02-29 00:00:00"},
      {4102444799.0, "2099-12-31 23:59:59"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(utc_de(c.epoch), c.texto);
    // The text holds whole seconds, so reading it back gives the floor: 1735732800.999 returns as
    // 1735732800.
    EXPECT_EQ(ler_utc(c.texto), std::floor(c.epoch));
  }
  // 3661.5 s is 1 h 1 min 1.5 s, and the half second is dropped.
  RelogioVirtual r(1735732800.0 + 3661.5);
  EXPECT_EQ(utc(r), "2025-01-01 13:01:01");
}

// A replayed clock can be pushed anywhere; the text stays in the pattern and
// reads back.
TEST(Utc, InstanteForaDosAnosDeQuatroDigitosFicaNoLimite) {
  struct Caso {
    double epoch;
    const char* texto;
  } casos[] = {
      {1e300, "9999-12-31 23:59:59"},
      {253402300800.0, "9999-12-31 23:59:59"},
      {-1.0, "1970-01-01 00:00:00"},
      {-1e300, "1970-01-01 00:00:00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(utc_de(c.epoch), c.texto);
    EXPECT_TRUE(ler_utc(utc_de(c.epoch)).has_value());
  }
}

// Length alone isn't enough: "2025-1-01 12:00:000" and the one with a space for the hour's first
// digit both have the right 19 characters. Dates are checked against the calendar too, so 29
// February fails in 2023.
TEST(Utc, TextoMalFormadoNaoTemValor) {
  for (const char* s : {"", "2025-01-01", "2025-01-01T12:00:00", "2025-01-01 12:00:00Z",
                        "2025-13-01 12:00:00", "2025-02-30 12:00:00", "2023-02-29 00:00:00",
                        "2025-01-01 24:00:00", "2025-01-01 12:60:00", "2025-01-01 12:00:60",
                        "2025-1-01 12:00:000", "abcd-ef-gh ij:kl:mn", "2025-01-01  2:00:00"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(ler_utc(s), std::nullopt);
  }
}

TEST(DistNm, CirculoMaximo) {
  struct Caso {
    double a, b, c, d, esperado;
  } casos[] = {
      {0, 0, 0, 1, 60.04},
      {0, 0, 1, 0, 60.04},
      {10, 20, 10, 20, 0},
      {0, 0, 0, 180, 10807.28},
      {45, 10, -45, -170, 10807.28},
      {90, 0, -90, 0, 10807.28},
      // Nearly antipodal: h rounds above 1 and would give NaN without the clamp.
      {65.075, 102, -65.075000001, 282, 10807.28},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b << " -> " << c.c << "," << c.d);
    // Both sides are the double nearest to the same two-decimal number, so exact equality holds.
    EXPECT_EQ(arredondar(dist_nm(c.a, c.b, c.c, c.d), 2), c.esperado);
  }
  EXPECT_DOUBLE_EQ(dist_nm(-23.4, -46.5, -22.8, -43.2), dist_nm(-22.8, -43.2, -23.4, -46.5));
}

// Each limit belongs to the harder class: 199.9 is still "Suave", 200 is "Bom". The sign is
// ignored (-250 counts as 250), and a missing rate is classed like a very soft one.
TEST(ClassePouso, LimitesECores) {
  struct Caso {
    std::optional<double> fpm;
    std::string_view nome, cor;
  } casos[] = {
      {99, "Manteiga!", "#1C6B4B"},
      {100, "Suave", "#1C6B4B"},
      {199.9, "Suave", "#1C6B4B"},
      {200, "Bom", "#3d7a2a"},
      {350, "Firme", "#F47920"},
      {500, "Duro", "#C8102E"},
      {699, "Duro", "#C8102E"},
      {700, "Muito duro", "#7A0E18"},
      {std::nullopt, "Manteiga!", "#1C6B4B"},
      {-250, "Bom", "#3d7a2a"},
      {-700, "Muito duro", "#7A0E18"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fpm ? std::to_string(*c.fpm) : "null");
    auto [nome, cor] = classe_pouso(c.fpm);
    EXPECT_EQ(nome, c.nome);
    EXPECT_EQ(cor, c.cor);
  }
}

// Steps don't add up: 700 costs 40, not 10 + 25 + 40. Each limit is inclusive, so 349 is free and
// 350 costs 10.
TEST(PenalidadePouso, PrimeiroLimiteAtingido) {
  struct Caso {
    double fpm;
    int pen;
  } casos[] = {{0, 0}, {349, 0}, {350, 10}, {499, 10}, {500, 25}, {699, 25}, {700, 40}, {1500, 40}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fpm);
    EXPECT_EQ(penalidade_pouso(c.fpm), c.pen);
  }
}

}  // namespace
}  // namespace darevuze::rastreio
