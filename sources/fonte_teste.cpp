/*
 * Computes a synthetic flight purely from elapsed time. ler subtracts the start kept by conectar
 * and passes the result to ler_em, which keeps no state, so equal times give equal samples. The
 * phases run in order: gate, taxi, takeoff run, airborne, landing roll, parked.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sources/fontes.h"

namespace darevuze::fontes {

namespace {
constexpr double PI = 3.14159265358979323846;
}

// The clock is kept by address and must outlive this object. The negated test also refuses a NaN
// duration.
FonteTeste::FonteTeste(Coord origem, Coord destino, double cruzeiro_ft, double duracao_s,
                       bool falhas, const Relogio& relogio)
    : origem_(origem),
      destino_(destino),
      cruzeiro_ft_(cruzeiro_ft),
      duracao_s_(duracao_s),
      falhas_(falhas),
      relogio_(&relogio) {
  // The airborne segment lasts duration minus 75 s.
  if (!(duracao_s > 75))
    throw std::invalid_argument("a duração do voo de teste deve passar de 75 s");
}

void FonteTeste::conectar() {
  // Reconnecting keeps the synthetic clock running: the flight does not restart.
  if (!inicio_) inicio_ = relogio_->agora();
}

std::optional<Amostra> FonteTeste::ler() {
  if (!inicio_) throw ErroFonte("fonte de teste não conectada");
  return ler_em(relogio_->agora() - *inicio_);
}

std::optional<Amostra> FonteTeste::ler_em(double t) const {
  const double D = duracao_s_;
  if (falhas_) {
    // With D = 240, readings are incomplete between 60 and 66 s and throw between 108 and 112 s.
    // Reconnecting does not shorten the outage, because the clock runs on.
    if (0.25 * D < t && t < 0.25 * D + 6) return std::nullopt;
    if (0.45 * D < t && t < 0.45 * D + 4) throw ErroFonte("simulador sumiu (teste)");
  }

  const double dlat = destino_.first - origem_.first;
  const double dlon = destino_.second - origem_.second;
  // A straight bearing on the grid, the same for the whole flight.
  const double proa = std::fmod(std::atan2(dlon, dlat) * 180.0 / PI + 360.0, 360.0);

  // These values describe an aircraft parked at the origin; the branches below override only what
  // their phase changes.
  Amostra a;
  a.lat = origem_.first;
  a.lon = origem_.second;
  a.alt_ft = 30;
  a.agl_ft = 0;
  a.ias_kt = a.gs_kt = 0;
  a.proa = proa;
  a.vs_fpm = 0;
  a.no_chao = true;
  a.motores = t > 5;
  a.freio_estac = t < 8;
  a.luz_pouso = true;
  // Burns 4 kg/s until the engines stop at D - 15: with D = 240, 3100 kg remain.
  a.combustivel_kg = 4000 - 4 * std::min(t, D - 15);
  a.toque_fpm = std::nullopt;
  a.slew = false;
  a.taxa_sim = 1;
  a.pushback = false;

  if (t < 10) {
    // Parked at the gate.
  } else if (t < 25) {
    a.gs_kt = a.ias_kt = 12;
  } else if (t < 35) {
    a.gs_kt = a.ias_kt = 40 + (t - 25) * 10;
  } else if (t < D - 40) {
    // Fraction of the airborne segment, from 0 at 35 s to 1 at D - 40.
    const double f = (t - 35) / (D - 75);
    const double subida = std::min(1.0, f / 0.3);
    const double descida = std::min(1.0, std::max(0.0, (1 - f) / 0.3));
    // The lower of the two ramps wins: climb until f = 0.3, cruise, descent from 0.7. At f = 0.15
    // and 24000 ft the altitude is 12030 ft.
    const double alt = 30 + cruzeiro_ft_ * std::min(subida, descida);
    // Nominal rates by phase, not derived from the altitude curve.
    a.vs_fpm = f < 0.3 ? 1800 : (f > 0.7 ? -1500 : 0);
    a.ias_kt = alt < 10000 ? 230 : 280;
    a.gs_kt = a.ias_kt + 20;
    a.lat = origem_.first + dlat * f;
    a.lon = origem_.second + dlon * f;
    a.alt_ft = alt;
    // Never below 5 ft while airborne.
    a.agl_ft = std::max(5.0, alt - 30);
    a.no_chao = false;
    // The test on f keeps the initial climb, also below 300 ft, out of this.
    if (alt < 300 && f > 0.5) a.vs_fpm = -180;  // flare
  } else if (t < D - 15) {
    a.lat = destino_.first;
    a.lon = destino_.second;
    // Slows by 10 kt each second from 130, reaching the floor of 8 after 12.2 s.
    a.gs_kt = a.ias_kt = std::max(8.0, 130 - (t - (D - 40)) * 10);
    a.toque_fpm = -185;
  } else {
    // Speed stays at the initial 0, and the touchdown rate is absent again.
    a.lat = destino_.first;
    a.lon = destino_.second;
    a.motores = false;
    a.freio_estac = true;
  }
  return a;
}

}  // namespace darevuze::fontes
