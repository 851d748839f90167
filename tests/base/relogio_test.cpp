// The virtual clock: time passing moves both readings, a step moves only the wall clock.

#include "base/relogio.h"

#include <gtest/gtest.h>

namespace darevuze {
namespace {

TEST(RelogioVirtual, PassoDoRelogioDeParedeNaoMoveOMonotono) {
  const RelogioVirtual r(1000);
  Parada p;
  EXPECT_EQ(r.agora(), 1000);
  EXPECT_EQ(r.monotono(), 1000);

  EXPECT_FALSE(r.esperar(p, 1.5));
  r.avancar(2);
  EXPECT_EQ(r.agora(), 1003.5);
  EXPECT_EQ(r.monotono(), 1003.5);

  r.saltar(-3600);
  EXPECT_EQ(r.agora(), 1003.5 - 3600);
  EXPECT_EQ(r.monotono(), 1003.5);
  r.definir(50000);
  EXPECT_EQ(r.agora(), 50000);
  EXPECT_EQ(r.monotono(), 1003.5);

  r.avancar(1);
  EXPECT_EQ(r.agora(), 50001);
  EXPECT_EQ(r.monotono(), 1004.5);

  // A set flag ends the wait at once: no time passes.
  p.definir();
  EXPECT_TRUE(r.esperar(p, 10));
  EXPECT_EQ(r.monotono(), 1004.5);
}

}  // namespace
}  // namespace darevuze
