/*
 * Checks a scripted flight source that works out each sample from elapsed time alone, so ler_em
 * can be asked about any instant. Ground stages of fixed length surround a flight segment that
 * lasts the total duration minus 75 s, and position and height follow from the progress along it.
 * ler gives the same samples for the time since the first conectar, read from the clock passed to
 * the constructor. An optional fault mode replaces the samples in two time windows with no data or
 * an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "auxiliar.h"
#include "sources/fontes.h"

namespace darevuze::fontes {
namespace {

using rastreio::teste::INICIO;

// Heading is the angle of a straight line drawn in degrees of latitude and longitude, brought into
// 0 to 360, and 0 when both ends coincide. A great-circle bearing from (0, 0) to (1, 1) would
// start near 44.996, which the tolerance of 1e-9 rejects.
TEST(FonteTeste, ProaEmLinhaRetaNaGrade) {
  struct Caso {
    Coord destino;
    double proa;
  } casos[] = {{{1, 1}, 45}, {{-1, 0}, 180}, {{0, -1}, 270},
               {{1, 0}, 0},  {{0, 1}, 90},   {{0, 0}, 0}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(testing::Message() << caso.destino.first << "," << caso.destino.second);
    const FonteTeste f({0, 0}, caso.destino);
    for (double t : {0.0, 100.0, 230.0}) EXPECT_NEAR(f.ler_em(t)->proa, caso.proa, 1e-9);
  }
}

// Readings of the default flight from (0, 0) to (1, 1) at chosen instants.
TEST(FonteTeste, LeiturasDoVooPadrao) {
  // The flight segment runs from 35 to 200 s, so t = 84.5 is progress 49.5 / 165 = 0.3, already at
  // cruise height. After 0.7 the height falls linearly: 24000 * (1 / 165) / 0.3 is about 485 ft at
  // 199 s, and half that, about 242 ft, at 199.5 s. Fuel drops by 4 kg each second until the
  // engines stop at 225 s, hence 3100 both there and at 270 s.
  struct Esperado {
    double t;
    double lat, lon, alt, agl, ias, gs, vs;
    bool no_chao, motores, freio;
    std::optional<double> combustivel, toque;
  } casos[] = {
      {4, 0, 0, 30, 0, 0, 0, 0, true, false, true, 3984, std::nullopt},
      {6, 0, 0, 30, 0, 0, 0, 0, true, true, true, 3976, std::nullopt},
      {9, 0, 0, 30, 0, 0, 0, 0, true, true, false, 3964, std::nullopt},
      {10, 0, 0, 30, 0, 12, 12, 0, true, true, false, 3960, std::nullopt},
      {24.9, 0, 0, 30, 0, 12, 12, 0, true, true, false, 4000 - 4 * 24.9, std::nullopt},
      {25, 0, 0, 30, 0, 40, 40, 0, true, true, false, 3900, std::nullopt},
      {34.5, 0, 0, 30, 0, 135, 135, 0, true, true, false, 3862, std::nullopt},
      {35, 0, 0, 30, 5, 230, 250, 1800, false, true, false, 3860, std::nullopt},
      {84.5, 0.3, 0.3, 24030, 24000, 280, 300, 0, false, true, false, 3662, std::nullopt},
      {117.5, 0.5, 0.5, 24030, 24000, 280, 300, 0, false, true, false, 3530, std::nullopt},
      {150.5, 0.7, 0.7, 24030, 24000, 280, 300, 0, false, true, false, 3398, std::nullopt},
      {199, 164.0 / 165, 164.0 / 165, 30 + 24000 * (1.0 / 165) / 0.3, 24000 * (1.0 / 165) / 0.3,
       230, 250, -1500, false, true, false, 3204, std::nullopt},  // 515 ft: no flare yet
      {199.5, 164.5 / 165, 164.5 / 165, 30 + 24000 * (0.5 / 165) / 0.3, 24000 * (0.5 / 165) / 0.3,
       230, 250, -180, false, true, false, 3202, std::nullopt},  // the flare below 300 ft
      {200, 1, 1, 30, 0, 130, 130, 0, true, true, false, 3200, -185},
      {212.2, 1, 1, 30, 0, 8, 8, 0, true, true, false, 4000 - 4 * 212.2, -185},
      {224, 1, 1, 30, 0, 8, 8, 0, true, true, false, 3104, -185},
      {225, 1, 1, 30, 0, 0, 0, 0, true, false, true, 3100, std::nullopt},
      {270, 1, 1, 30, 0, 0, 0, 0, true, false, true, 3100, std::nullopt},
  };
  const FonteTeste f({0, 0}, {1, 1});
  for (const auto& e : casos) {
    SCOPED_TRACE(testing::Message() << "t = " << e.t);
    const auto a = f.ler_em(e.t);
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->lat, e.lat, 1e-9);
    EXPECT_NEAR(a->lon, e.lon, 1e-9);
    EXPECT_NEAR(a->alt_ft, e.alt, 1e-6);
    EXPECT_NEAR(a->agl_ft, e.agl, 1e-6);
    EXPECT_NEAR(a->ias_kt, e.ias, 1e-9);
    EXPECT_NEAR(a->gs_kt, e.gs, 1e-9);
    EXPECT_DOUBLE_EQ(a->vs_fpm, e.vs);
    EXPECT_EQ(a->no_chao, e.no_chao);
    EXPECT_EQ(a->motores, e.motores);
    EXPECT_EQ(a->freio_estac, e.freio);
    ASSERT_TRUE(a->combustivel_kg.has_value());
    EXPECT_NEAR(*a->combustivel_kg, *e.combustivel, 1e-9);
    EXPECT_EQ(a->toque_fpm, e.toque);
    EXPECT_TRUE(a->luz_pouso);
    EXPECT_FALSE(a->slew);
    EXPECT_FALSE(a->pushback);
    EXPECT_EQ(a->taxa_sim, 1);
  }
}

TEST(FonteTeste, CruzeiroEDuracaoDados) {
  const FonteTeste f({10, 20}, {12, 24}, 30000, 475);  // flight segment of 400 s
  // Halfway through the segment is 35 + 200 = 235 s, and touchdown is at 35 + 400 = 435 s.
  const auto meio = f.ler_em(235);
  ASSERT_TRUE(meio);
  EXPECT_DOUBLE_EQ(meio->alt_ft, 30030);
  EXPECT_DOUBLE_EQ(meio->lat, 11);
  EXPECT_DOUBLE_EQ(meio->lon, 22);
  EXPECT_EQ(f.ler_em(434.9)->no_chao, false);
  EXPECT_EQ(f.ler_em(435)->toque_fpm, -185);
  EXPECT_EQ(f.ler_em(460)->motores, false);
  EXPECT_DOUBLE_EQ(*f.ler_em(460)->combustivel_kg, 4000 - 4 * 460.0);
  // A duration of 75 s would leave a flight segment of zero length, so the constructor refuses it.
  EXPECT_THROW(FonteTeste({0, 0}, {1, 1}, 24000, 75), std::invalid_argument);
}

// The edges of both windows still give samples, at 60 and 66 s and at 108 and 112 s. Outside the
// windows the faulty source must equal the plain one, so the faults hide samples without changing
// the flight.
TEST(FonteTeste, FalhasInjetadas) {
  enum Resultado { AMOSTRA, VAZIA, FALHA };
  struct Caso {
    double t;
    Resultado com_falhas;
  } casos[] = {{60, AMOSTRA},  {60.01, VAZIA}, {61, VAZIA},  {65.99, VAZIA}, {66, AMOSTRA},
               {108, AMOSTRA}, {108.5, FALHA}, {110, FALHA}, {111.9, FALHA}, {112, AMOSTRA}};
  const FonteTeste com({0, 0}, {1, 1}, 24000, 240, true);
  const FonteTeste sem({0, 0}, {1, 1});
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.t);
    EXPECT_TRUE(sem.ler_em(caso.t).has_value());
    switch (caso.com_falhas) {
      case AMOSTRA:
        EXPECT_EQ(com.ler_em(caso.t), sem.ler_em(caso.t));
        break;
      case VAZIA:
        EXPECT_EQ(com.ler_em(caso.t), std::nullopt);
        break;
      case FALHA:
        try {
          com.ler_em(caso.t);
          ADD_FAILURE() << "não falhou";
        } catch (const ErroFonte& e) {
          EXPECT_STREQ(e.what(), "simulador sumiu (teste)");
        }
        break;
    }
  }
}

// The first connect sets time zero, so the 1000 s before it don't count and a read before it
// throws. The 60 s spent disconnected do count: 34.5 + 60 = 94.5.
TEST(FonteTeste, RelogioComecaNoPrimeiroConectar) {
  RelogioVirtual relogio(INICIO);
  FonteTeste f({0, 0}, {1, 1}, 24000, 240, false, relogio);
  EXPECT_THROW(f.ler(), ErroFonte);
  relogio.avancar(1000);  // built long before the worker connects
  f.conectar();
  EXPECT_EQ(f.ler(), f.ler_em(0));
  relogio.avancar(34.5);
  EXPECT_EQ(f.ler(), f.ler_em(34.5));
  // A reconnect keeps the start time: the flight goes on.
  f.desconectar();
  relogio.avancar(60);
  f.conectar();
  EXPECT_EQ(f.ler(), f.ler_em(94.5));
  EXPECT_EQ(f.nome_sim(), "TESTE");
}

}  // namespace
}  // namespace darevuze::fontes
