#pragma once

// What the flight page and the mini panel show, computed from a copy of the
// flight. Pure: any thread, no Qt.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "tracker/amostra.h"

namespace darevuze::ui {

// The figures the flight page copies from the worker under its tracker lock.
struct CopiaVoo {
  std::optional<rastreio::Amostra> amostra;  // absent until the first tracked sample
  std::string fase = "Embarque";
  int nota = 100;
  std::optional<long long> toque;  // positive fpm
  bool terminou = false;
  double distancia = 0;
  std::optional<long long> usado;  // fuel used, kg; absent when the tracker cannot tell
  long long minutos = 0;
};

// The flight display data: texts ready to show. An absent figure is shown as "—".
struct DadosVoo {
  std::string voo;  // "{numero}  {origem}→{destino}"
  std::string fase;
  std::optional<std::string> alt, ias, gs, vs, proa, comb;  // with a sample
  std::string usado, tempo, dist;
  std::optional<std::string> rest;  // with a sample and the destination's position
  std::optional<double> prog;       // not clamped
  std::optional<std::string> prog_txt;
  std::optional<std::string> eta, eta_local;  // "%H:%MZ" and Brasília "%H:%M"
  int nota_n = 0;
  std::string nota;  // "Nota prevista {n}", then " · pouso -{toque} fpm" after touchdown
};

// ICAO code -> (latitude, longitude).
using TabelaAeroportos = std::map<std::string, std::pair<double, double>>;

// `info` is the flight-start info; `agora` the UTC time in seconds since the epoch.
DadosVoo dados_voo(const CopiaVoo& c, const Json& info, const TabelaAeroportos& aeroportos,
                   double agora);

// Colour of the predicted score: green from 70, orange from 50, red below.
const char* cor_nota(int nota);

// Background and text of the flight page's phase badge.
std::pair<const char*, const char*> cores_selo(std::string_view fase);

// The phase strip: the track from x 20 to largura − 20 at y 14, the red line up to
// the current dot, and one dot and label per phase.
struct PontoFase {
  double x = 0;
  int raio = 6;
  const char* preenchimento = "";
  const char* contorno = nullptr;  // none
  std::string rotulo;
  bool atual = false;
};
struct DesenhoFases {
  int largura = 400;                // never below 400
  std::optional<double> linha_ate;  // x of the red line's end
  std::vector<PontoFase> pontos;    // in phase order
};
DesenhoFases desenho_fases(int largura, std::optional<std::string_view> fase);

}  // namespace darevuze::ui
