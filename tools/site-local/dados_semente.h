#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/site-local/tempo_local.h"

namespace darevuze::site_local {

struct AeroportoSemente {
  std::string_view icao, nome, cidade;
  double lat, lon;
  std::string_view pista;  // runway in use, for flight plans
};

struct TipoAeronave {
  std::string_view icao;
  double vel_kt;       // block speed used for scheduled times
  double queima_kg_h;  // trip burn
  int assentos;
  int nivel_ft;         // usual cruise level
  double zfw_vazio_kg;  // zero-fuel weight with no passengers
  int custo;            // cost index
};

struct AeronaveSemente {
  std::string_view matricula, icao_tipo;
  std::optional<std::string_view> modelo;
};

struct PatenteSemente {
  std::string_view nome;
  int horas;               // whole hours, sent as an integer as the airline's site does
  std::string_view tipos;  // codes joined by ","
};

struct PilotoSemente {
  std::string_view codigo, nome, email;
  double horas_base;  // hours flown before this site
  std::optional<std::string_view> simbrief;
};

// One scheduled flight: a number, an aircraft, the first departure in Brasília
// minutes after midnight, and the airports in flying order.
struct ModeloVoo {
  std::string_view numero, matricula;
  int partida_min;
  std::array<std::string_view, 4> rota;  // unused tail entries are empty
};

extern const std::array<AeroportoSemente, 14> AEROPORTOS;
extern const std::array<TipoAeronave, 4> TIPOS_AERONAVE;
extern const std::array<AeronaveSemente, 12> FROTA;
extern const std::array<PatenteSemente, 4> PATENTES;
extern const std::array<PilotoSemente, 2> PILOTOS_DEMO;
extern const std::vector<ModeloVoo> MODELOS_VOO;

// A colleague who holds two of each day's coming flights that the first demo
// pilot may fly, so the booking page shows flights shared with someone else and
// free flights someone else holds. No password is shown for this account: it
// signs in only after --piloto gives it one.
extern const PilotoSemente COLEGA_DEMO;
inline constexpr int RESERVAS_COLEGA = 2;

// Turnaround between two legs of one flight.
inline constexpr int ESCALA_MIN = 40;
// Departures before 05:00 Brasília are night flights.
inline constexpr int MADRUGADA_MIN = 5 * 60;

const AeroportoSemente* aeroporto_semente(std::string_view icao);
const TipoAeronave* tipo_aeronave(std::string_view icao);
const AeronaveSemente* aeronave_semente(std::string_view matricula);

// One leg of the timetable of a day.
struct LinhaHorario {
  std::string numero;
  int perna = 1, pernas = 1;
  std::string data_voo;
  std::string origem, destino;
  std::string partida_local, chegada_local;  // "%H:%M" Brasília
  double partida_epoch = 0, chegada_epoch = 0;
  int duracao_min = 0;
  double distancia_nm = 0;  // 1 decimal
  std::string matricula, icao_tipo;
  std::optional<std::string> rota_voo;  // multi-leg flights only
  bool madrugada = false;               // the flight's first departure is before 05:00
};

// Scheduled block time: great-circle distance at the type's block speed plus 20
// minutes of taxi, rounded up to 5 minutes.
int duracao_bloco(double distancia_nm, const TipoAeronave& tipo);

// Every leg of every flight of day d, in the order of the models, legs in order.
std::vector<LinhaHorario> gerar_horario(Dia d);

}  // namespace darevuze::site_local
