#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diario/banco_diario.h"

namespace darevuze::diario {

enum class Formato { gpx, kml, csv, replay };

// "gpx", "kml", "csv" or "replay"; nullopt for another name.
std::optional<Formato> formato_de(std::string_view nome);

// GPX 1.1: one track, one point per reading with its time and elevation in metres.
std::string exportar_gpx(const VooDiario& v);
// KML 2.2: the track with absolute altitude, for Google Earth.
std::string exportar_kml(const VooDiario& v);
// One row per reading with every field, after a header line.
std::string exportar_csv(const VooDiario& v);
// What darevuze-replay replays alone: a first line with the start, the position
// interval, the report's time and comment, then one sample a line with the step
// and the clock the tracker read.
std::string exportar_replay(const VooDiario& v);
std::string exportar(const VooDiario& v, Formato f);

// The CSV header, in column order.
inline constexpr const char* CABECALHO_CSV =
    "hora_utc,agora_s,dt_s,lat,lon,alt_ft,agl_ft,ias_kt,gs_kt,proa,vs_fpm,no_chao,motores,"
    "freio_estac,luz_pouso,combustivel_kg,toque_fpm,slew,taxa_sim,pushback,fase";

// Seconds since the epoch as "2025-01-01T12:00:00.250Z" (milliseconds).
std::string hora_iso(double epoch_s);

}  // namespace darevuze::diario
