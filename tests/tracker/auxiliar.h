#pragma once

#include <string>
#include <vector>

#include "base/relogio.h"
#include "tracker/rastreador.h"

namespace darevuze::rastreio::teste {

// 2025-01-01 12:00:00 UTC.
inline constexpr double INICIO = 1735732800.0;

// Parked at the gate, engines off.
inline Amostra no_solo(double gs_kt = 0) {
  Amostra a;
  a.lat = -23.4356;
  a.lon = -46.4731;
  a.alt_ft = 2460;
  a.agl_ft = 0;
  a.ias_kt = gs_kt;
  a.gs_kt = gs_kt;
  a.proa = 90;
  a.no_chao = true;
  a.luz_pouso = true;
  return a;
}

// Airborne with engines running and the landing light on.
inline Amostra no_ar(double alt_ft, double agl_ft, double ias_kt, double vs_fpm) {
  Amostra a = no_solo(ias_kt + 10);
  a.alt_ft = alt_ft;
  a.agl_ft = agl_ft;
  a.ias_kt = ias_kt;
  a.vs_fpm = vs_fpm;
  a.no_chao = false;
  a.motores = true;
  return a;
}

// A tracker on a virtual clock; each step moves the clock by its dt first, as the
// worker reads the sample time right before handing it in.
struct Cenario {
  RelogioVirtual relogio{INICIO};
  Rastreador r;

  explicit Cenario(double intervalo = 30) : r(intervalo, relogio) {}
  Cenario(const Cenario&) = delete;

  void passo(const Amostra& a, double dt = 1.0) {
    relogio.avancar(dt);
    r.amostra(a, dt);
  }
  void passos(const Amostra& a, int n, double dt = 1.0) {
    for (int i = 0; i < n; ++i) passo(a, dt);
  }

  // Confirmed airborne after a takeoff `ha_s` seconds ago, in `fase`.
  void em_voo(const std::string& fase, double ha_s = 600, double alt_max = 0) {
    r.no_chao = false;
    r.voou = true;
    r.fase = fase;
    r.horas.decolagem = utc_de(relogio.agora() - ha_s);
    r.alt_max = alt_max;
  }

  std::vector<std::string> textos(const std::string& tipo = "") const {
    std::vector<std::string> v;
    for (const auto& e : r.eventos)
      if (tipo.empty() || e.tipo == tipo) v.push_back(e.texto);
    return v;
  }
};

}  // namespace darevuze::rastreio::teste
