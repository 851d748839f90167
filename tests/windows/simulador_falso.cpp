#include "tests/windows/simulador_falso.h"

// The one simulator of this test program, found by the stand-in DLL by name.
extern "C" __declspec(dllexport) darevuze::teste::SimuladorFalso* darevuze_simulador_falso() {
  static darevuze::teste::SimuladorFalso s;
  return &s;
}
