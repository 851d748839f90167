/*
 * Builds made-up weather reports from a fixed table, one row per airport. metar_local splits the
 * list of codes, finds the row of each and lets relatorio write it twice over: as a raw METAR line
 * and as separate JSON fields. Both forms come from the same row, and only the issue time depends
 * on the clock.
 */
#include "tools/site-local/metar_local.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/site-local/tempo_local.h"

namespace darevuze::site_local {

namespace {

// visib_sm and visib_raw state one visibility in two units, and cat is written by hand rather than
// worked out. Change them together, or the raw line and the JSON fields will disagree.
struct Tempo {
  std::string_view icao;
  std::optional<int> wdir;  // empty: variable
  int wspd;
  std::optional<double> visib_sm;  // empty: 6 miles or more
  std::string_view visib_raw;      // "9999" or metres
  std::string_view fenomeno;       // "" or "BR", "-RA"...
  std::string_view nuvens;
  int temp, dewp;
  int altim;
  std::string_view cat;
};

constexpr std::array<Tempo, 14> TEMPOS = {{
    {"SBGR", 90, 12, {}, "9999", "", "FEW030", 26, 18, 1012, "VFR"},
    {"SBSP", 150, 8, {}, "9999", "", "SCT035", 25, 17, 1013, "VFR"},
    {"SBKP", 120, 10, {}, "9999", "", "FEW040", 27, 16, 1012, "VFR"},
    {"SBRJ", 180, 14, {}, "9999", "", "FEW025", 29, 21, 1011, "VFR"},
    {"SBGL", 170, 12, {}, "9999", "", "SCT030", 30, 22, 1011, "VFR"},
    {"SBBR", 60, 7, {}, "9999", "", "FEW045", 24, 12, 1016, "VFR"},
    {"SBCF", std::nullopt, 3, {}, "9999", "", "FEW030", 23, 15, 1017, "VFR"},
    {"SBPA", 340, 5, 1.5, "3000", "BR", "BKN004", 16, 15, 1019, "IFR"},
    {"SBCT", 220, 6, 4.0, "7000", "-RA", "BKN012", 14, 12, 1020, "MVFR"},
    {"SBSV", 110, 11, {}, "9999", "", "SCT020", 28, 23, 1013, "VFR"},
    {"SBRF", 130, 13, {}, "9999", "", "SCT018", 29, 23, 1012, "VFR"},
    {"SBFZ", 100, 15, {}, "9999", "", "FEW020", 30, 22, 1010, "VFR"},
    {"SBBE", 40, 5, {}, "9999", "", "SCT025", 31, 25, 1010, "VFR"},
    {"SBFL", 10, 9, {}, "9999", "", "FEW030", 22, 16, 1018, "VFR"},
}};

// METAR writes temperatures with two digits and M for minus: 5 gives "05" and -3 gives "M03".
std::string graus(int t) {
  char b[16];
  std::snprintf(b, sizeof b, "%s%02d", t < 0 ? "M" : "", std::abs(t));
  return b;
}

Json relatorio(const Tempo& w, double agora) {
  // Reports are issued on the hour.
  const double hora = std::floor(agora / 3600.0) * 3600.0;
  const std::string utc = utc_texto(hora);  // "YYYY-MM-DD HH:MM:SS"
  char vento[32];
  if (w.wdir)
    std::snprintf(vento, sizeof vento, "%03d%02dKT", *w.wdir, w.wspd);
  else
    std::snprintf(vento, sizeof vento, "VRB%02dKT", w.wspd);
  // Picks the day and hour out of the UTC text; the minutes are fixed at 00 because the time was
  // rounded down. At 14:35 UTC on the 7th, SBPA reads "METAR SBPA 071400Z 34005KT 3000 BR BKN004
  // 16/15 Q1019".
  std::string raw = "METAR " + std::string(w.icao) + " " + utc.substr(8, 2) + utc.substr(11, 2) +
                    "00Z " + vento + " " + std::string(w.visib_raw) + " ";
  if (!w.fenomeno.empty()) raw += std::string(w.fenomeno) + " ";
  raw += std::string(w.nuvens) + " " + graus(w.temp) + "/" + graus(w.dewp) + " Q" +
         std::to_string(w.altim);

  Json j;
  j["icaoId"] = w.icao;
  j["reportTime"] = utc.substr(0, 10) + "T" + utc.substr(11) + ".000Z";
  j["temp"] = static_cast<double>(w.temp);
  j["dewp"] = static_cast<double>(w.dewp);
  // This field and visib change type: a number when known, otherwise the text "VRB" or "6+".
  // Readers must accept both.
  if (w.wdir)
    j["wdir"] = *w.wdir;
  else
    j["wdir"] = "VRB";
  j["wspd"] = w.wspd;
  if (w.visib_sm)
    j["visib"] = *w.visib_sm;
  else
    j["visib"] = "6+";
  j["altim"] = static_cast<double>(w.altim);
  j["rawOb"] = raw;
  j["fltCat"] = w.cat;
  return j;
}

}  // namespace

Json metar_local(std::string_view ids, double agora) {
  Json lista = Json::array();
  while (!ids.empty()) {
    auto virgula = ids.find(',');
    std::string_view codigo = ids.substr(0, virgula);
    // Drops the piece just read; after the last one the view becomes empty and the loop ends.
    // Empty pieces match no row, so "sbgr,,SBSP" gives two reports. Spaces are not trimmed, and a
    // code asked for twice is reported twice.
    ids = virgula == std::string_view::npos ? std::string_view() : ids.substr(virgula + 1);
    std::string c(codigo);
    for (auto& ch : c)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (const auto& w : TEMPOS)
      if (w.icao == c) lista.push_back(relatorio(w, agora));
  }
  return lista;
}

}  // namespace darevuze::site_local
