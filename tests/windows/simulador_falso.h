#pragma once

// The simulator behind our stand-in SimConnect.dll. The test program owns it
// and exports it by name ("darevuze_simulador_falso"); the DLL finds it in the
// program that loaded it, so the DLL itself exports exactly the SimConnect
// functions the adapter takes. Plain data and a Windows lock only: the DLL and
// the program each carry their own copy of the C++ runtime.

#include <windows.h>

#include <cmath>
#include <cstring>

namespace darevuze::teste {

struct VariavelFalsa {
  char nome[64];
  double valor;
  double por_quadro;  // added once per frame: frame k sends valor + k * por_quadro
};

struct SimuladorFalso {
  SRWLOCK trava = SRWLOCK_INIT;

  // Set by the test.
  HRESULT resultado_abrir = S_OK;     // what SimConnect_Open returns
  HRESULT resultado_despacho = S_OK;  // not S_OK: every GetNextDispatch returns it
  bool sair = false;                  // a quit message is waiting
  char recusar[64] = "";              // a variable (or unit) the simulator refuses
  // Variables after whose definition GetLastSentPacketID fails.
  char sem_envio[2][64] = {};
  // Frames by real time; 0: only those the test makes with avancar_quadros.
  double quadros_por_s = 30;
  double t_base = 0;  // frame `quadro_base` was at t_base (seconds)
  long long quadro_base = 0;
  int n_variaveis = 0;
  VariavelFalsa variaveis[32] = {};

  // Seen by the DLL.
  int aberturas = 0;
  int fechamentos = 0;
  int isca_carregada = 0;  // the decoy DLL was loaded
  int definicoes = 0;      // distinct data definitions used
  int datums = 0;          // variables in the last requested definition
  char datum_nomes[32][64] = {};
  DWORD periodo = 0, intervalo = 0;  // of the last data request
  DWORD marcas = 0, origem = 0, limite = 0;
  int pedidos = 0;               // data requests made
  long long ultimo_quadro = -1;  // newest frame handed over
};

inline double agora_s() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

// The frame the simulator is at now. Under the lock.
inline long long quadro_atual(const SimuladorFalso& s) {
  if (s.quadros_por_s <= 0) return s.quadro_base;
  return s.quadro_base +
         static_cast<long long>(std::floor((agora_s() - s.t_base) * s.quadros_por_s));
}

class Trava {
 public:
  explicit Trava(SimuladorFalso& s) : s_(s) { AcquireSRWLockExclusive(&s_.trava); }
  ~Trava() { ReleaseSRWLockExclusive(&s_.trava); }
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;

 private:
  SimuladorFalso& s_;
};

// The simulator makes `n` more frames, on the test's clock (frame rate 0).
inline void avancar_quadros(SimuladorFalso& s, long long n) {
  Trava t(s);
  s.quadro_base += n;
}

// Changes the frame rate from now on; the frame count goes on from where it is.
inline void mudar_quadros(SimuladorFalso& s, double por_s) {
  Trava t(s);
  s.quadro_base = quadro_atual(s);
  s.t_base = agora_s();
  s.quadros_por_s = por_s;
}

inline void definir_variavel(SimuladorFalso& s, const char* nome, double valor,
                             double por_quadro = 0) {
  Trava t(s);
  for (int i = 0; i < s.n_variaveis; ++i) {
    if (std::strcmp(s.variaveis[i].nome, nome) == 0) {
      s.variaveis[i].valor = valor;
      s.variaveis[i].por_quadro = por_quadro;
      return;
    }
  }
  if (s.n_variaveis == 32) return;
  VariavelFalsa& v = s.variaveis[s.n_variaveis++];
  std::strncpy(v.nome, nome, sizeof v.nome - 1);
  v.nome[sizeof v.nome - 1] = '\0';
  v.valor = valor;
  v.por_quadro = por_quadro;
}

}  // namespace darevuze::teste

#ifndef DAREVUZE_DLL_FALSA
// Exported by the test program; found by the DLL through GetProcAddress.
extern "C" __declspec(dllexport) darevuze::teste::SimuladorFalso* darevuze_simulador_falso();
#endif
