/*
 * Holds the fixed demo data of the airline and expands its daily flight models into timetable
 * legs. The tables refer to each other by text code: a model names a registration in the fleet and
 * airports by ICAO code, and the aircraft names its type. gerar_horario follows those codes with
 * the three lookup functions, then works out distance, block time and clock times leg by leg, each
 * leg starting from the arrival of the one before. The tables are constant, so the pointers the
 * lookups return stay valid for the whole run.
 */
#include "tools/site-local/dados_semente.h"

#include <cmath>

#include "tracker/rastreador.h"

namespace darevuze::site_local {

// Codes must stay unique, because aeroporto_semente stops at the first match. An airport used by a
// model has to be listed here, since gerar_horario uses the lookup result without testing it for
// null.
const std::array<AeroportoSemente, 14> AEROPORTOS = {{
    {"SBGR", "Aeroporto Internacional de São Paulo/Guarulhos", "Guarulhos", -23.4356, -46.4731,
     "10L"},
    {"SBSP", "Aeroporto de Congonhas", "São Paulo", -23.6261, -46.6564, "17R"},
    {"SBKP", "Aeroporto Internacional de Viracopos", "Campinas", -23.0074, -47.1345, "15"},
    {"SBRJ", "Aeroporto Santos Dumont", "Rio de Janeiro", -22.9105, -43.1631, "02R"},
    {"SBGL", "Aeroporto Internacional do Galeão", "Rio de Janeiro", -22.8090, -43.2506, "10"},
    {"SBBR", "Aeroporto Internacional de Brasília", "Brasília", -15.8711, -47.9186, "11L"},
    {"SBCF", "Aeroporto Internacional de Confins", "Belo Horizonte", -19.6244, -43.9719, "16"},
    {"SBPA", "Aeroporto Internacional Salgado Filho", "Porto Alegre", -29.9944, -51.1714, "11"},
    {"SBCT", "Aeroporto Internacional Afonso Pena", "Curitiba", -25.5285, -49.1758, "15"},
    {"SBSV", "Aeroporto Internacional de Salvador", "Salvador", -12.9086, -38.3225, "10"},
    {"SBRF", "Aeroporto Internacional do Recife/Guararapes", "Recife", -8.1265, -34.9236, "18"},
    {"SBFZ", "Aeroporto Internacional Pinto Martins", "Fortaleza", -3.7763, -38.5326, "13"},
    {"SBBE", "Aeroporto Internacional de Belém", "Belém", -1.3792, -48.4763, "06"},
    {"SBFL", "Aeroporto Internacional Hercílio Luz", "Florianópolis", -27.6703, -48.5525, "14"},
}};

// The speed feeds duracao_bloco, so changing it moves arrivals and the later legs of multi-leg
// flights as well as flight plans.
const std::array<TipoAeronave, 4> TIPOS_AERONAVE = {{
    {"C408", 190, 260, 19, 10000, 5200, 0},
    {"AT76", 270, 700, 70, 21000, 13500, 0},
    {"A20N", 430, 2300, 174, 35000, 45000, 30},
    {"B38M", 440, 2200, 186, 37000, 46000, 25},
}};

const std::array<AeronaveSemente, 12> FROTA = {{
    {"PS-ZCA", "C408", "Cessna 408 SkyCourier"},
    {"PS-ZCB", "C408", "Cessna 408 SkyCourier"},
    {"PR-ZTA", "AT76", "ATR 72-600"},
    {"PR-ZTB", "AT76", "ATR 72-600"},
    {"PR-ZTC", "AT76", "ATR 72-600"},
    {"PR-ZNA", "A20N", "Airbus A320neo"},
    {"PR-ZNB", "A20N", "Airbus A320neo"},
    {"PR-ZNC", "A20N", "Airbus A320neo"},
    // Recently delivered: the site has no model name for it yet.
    {"PR-ZND", "A20N", std::nullopt},
    {"PS-ZMA", "B38M", "Boeing 737 MAX 8"},
    {"PS-ZMB", "B38M", "Boeing 737 MAX 8"},
    {"PS-ZMC", "B38M", "Boeing 737 MAX 8"},
}};

// Ranks rise by hours, and each one keeps the types of the rank before it. The type codes must
// match TIPOS_AERONAVE letter for letter, without spaces after the commas.
const std::array<PatenteSemente, 4> PATENTES = {{
    {"Copiloto Júnior", 0, "C408,AT76"},
    {"Copiloto", 50, "C408,AT76,A20N"},
    {"Comandante", 150, "C408,AT76,A20N,B38M"},
    {"Comandante Sênior", 400, "C408,AT76,A20N,B38M"},
}};

const std::array<PilotoSemente, 2> PILOTOS_DEMO = {{
    {"ZIV001", "Rafael Moreira", "rafael.moreira@razurad.local", 55.0, "rmoreira"},
    {"ZIV002", "Marina Duarte", "marina.duarte@razurad.local", 480.0, std::nullopt},
}};

const PilotoSemente COLEGA_DEMO = {"ZIV009", "Tiago Ramos", "tiago.ramos@razurad.local", 20.0,
                                   std::nullopt};

namespace {
// Minutes after midnight: hm(1, 30) is 90.
constexpr int hm(int h, int m) {
  return h * 60 + m;
}
}  // namespace

// The rows are not in order of time (ZAV4050 stands last but leaves at 04:10), and gerar_horario
// keeps this order. One aircraft may serve several rows, and nothing here checks that it is free:
// ZAV1010 leaves at 06:00 with a block of 50 minutes, so PR-ZNC is back in use at 07:30 for
// ZAV1011. Keep such gaps when editing times. Being a vector, the table is filled at program
// start, so static initialisers in other sources must not read it.
const std::vector<ModeloVoo> MODELOS_VOO = {
    // Night departures ("corujões").
    {"ZAV4010", "PS-ZMA", hm(1, 30), {"SBGR", "SBFZ"}},
    {"ZAV4020", "PR-ZNA", hm(2, 15), {"SBBR", "SBRF"}},
    {"ZAV4030", "PR-ZNB", hm(3, 40), {"SBPA", "SBCT", "SBGR"}},
    {"ZAV4040", "PR-ZTA", hm(4, 50), {"SBCT", "SBKP"}},
    // Day.
    {"ZAV1010", "PR-ZNC", hm(6, 0), {"SBSP", "SBRJ"}},
    {"ZAV1300", "PR-ZTB", hm(6, 40), {"SBKP", "SBCF"}},
    {"ZAV2300", "PR-ZND", hm(7, 15), {"SBGR", "SBBR", "SBBE"}},
    {"ZAV1011", "PR-ZNC", hm(7, 30), {"SBRJ", "SBSP"}},
    {"ZAV1310", "PS-ZCA", hm(8, 0), {"SBFL", "SBPA"}},
    {"ZAV1100", "PS-ZMB", hm(8, 10), {"SBGR", "SBRF"}},
    {"ZAV1400", "PR-ZNA", hm(9, 40), {"SBBR", "SBSV"}},
    {"ZAV2310", "PR-ZTC", hm(10, 0), {"SBKP", "SBCT", "SBFL", "SBPA"}},
    {"ZAV1301", "PR-ZTB", hm(10, 30), {"SBCF", "SBKP"}},
    {"ZAV1311", "PS-ZCA", hm(11, 30), {"SBPA", "SBFL"}},
    {"ZAV1020", "PR-ZNC", hm(12, 0), {"SBSP", "SBRJ"}},
    {"ZAV1101", "PS-ZMB", hm(13, 20), {"SBRF", "SBGR"}},
    {"ZAV2400", "PS-ZMC", hm(14, 0), {"SBPA", "SBGR", "SBSV"}},
    {"ZAV1320", "PS-ZCB", hm(15, 30), {"SBRF", "SBFZ"}},
    {"ZAV1401", "PR-ZNA", hm(16, 10), {"SBSV", "SBBR"}},
    {"ZAV1110", "PS-ZMA", hm(16, 45), {"SBGR", "SBFZ"}},
    {"ZAV1500", "PR-ZNB", hm(17, 20), {"SBGL", "SBPA"}},
    {"ZAV1021", "PR-ZNC", hm(18, 30), {"SBRJ", "SBSP"}},
    {"ZAV1600", "PS-ZMB", hm(19, 0), {"SBBR", "SBGR"}},
    {"ZAV1700", "PR-ZTA", hm(20, 30), {"SBCF", "SBGL"}},
    {"ZAV1800", "PS-ZMC", hm(21, 40), {"SBFZ", "SBBE"}},
    {"ZAV1900", "PR-ZND", hm(22, 50), {"SBGR", "SBPA"}},
    // A night flight with a stop that the demo leaves alone, so that a whole
    // multi-leg flight is bookable at any hour.
    {"ZAV4050", "PR-ZTC", hm(4, 10), {"SBFL", "SBCT", "SBKP"}},
};

// An exact, case-sensitive match; an unknown code gives null. The two lookups below work the same
// way.
const AeroportoSemente* aeroporto_semente(std::string_view icao) {
  for (const auto& a : AEROPORTOS)
    if (a.icao == icao) return &a;
  return nullptr;
}

const TipoAeronave* tipo_aeronave(std::string_view icao) {
  for (const auto& t : TIPOS_AERONAVE)
    if (t.icao == icao) return &t;
  return nullptr;
}

const AeronaveSemente* aeronave_semente(std::string_view matricula) {
  for (const auto& a : FROTA)
    if (a.matricula == matricula) return &a;
  return nullptr;
}

int duracao_bloco(double distancia_nm, const TipoAeronave& tipo) {
  double min = distancia_nm / tipo.vel_kt * 60.0 + 20.0;
  // Dividing by 5, rounding up and multiplying back gives the next multiple of 5. At 430 kt, 220
  // nm take 30.7 minutes, plus 20 is 50.7, which becomes 55; 215 nm give exactly 50 and stay at
  // 50.
  return static_cast<int>(std::ceil(min / 5.0)) * 5;
}

std::vector<LinhaHorario> gerar_horario(Dia d) {
  std::vector<LinhaHorario> linhas;
  const std::string data = texto_data(d);
  for (const auto& m : MODELOS_VOO) {
    // Neither this lookup nor the type lookup is tested for null, so a model's registration must
    // be in FROTA and that aircraft's type in TIPOS_AERONAVE.
    const auto* aviao = aeronave_semente(m.matricula);
    const auto* tipo = tipo_aeronave(aviao->icao_tipo);
    // The route array has room for four airports and shorter routes leave empty entries at the
    // end. Dropping them makes the leg count simply the number of airports minus one.
    std::vector<std::string_view> rota;
    for (auto icao : m.rota)
      if (!icao.empty()) rota.push_back(icao);
    std::optional<std::string> rota_voo;
    // Flights of a single leg leave this unset. For ZAV2300 the text is "SBGR → SBBR → SBBE", and
    // both of its legs carry it.
    if (rota.size() > 2) {
      std::string r;
      for (auto icao : rota) r += (r.empty() ? "" : " → ") + std::string(icao);
      rota_voo = r;
    }
    const int pernas = static_cast<int>(rota.size()) - 1;
    int partida = m.partida_min;
    for (int i = 0; i < pernas; ++i) {
      const auto* a = aeroporto_semente(rota[i]);
      const auto* b = aeroporto_semente(rota[i + 1]);
      LinhaHorario l;
      l.numero = m.numero;
      l.perna = i + 1;
      l.pernas = pernas;
      l.data_voo = data;
      l.origem = a->icao;
      l.destino = b->icao;
      l.distancia_nm = rastreio::arredondar(rastreio::dist_nm(a->lat, a->lon, b->lat, b->lon), 1);
      // Taken from the distance already rounded to one decimal, so the two figures of a row agree
      // with each other.
      l.duracao_min = duracao_bloco(l.distancia_nm, *tipo);
      l.partida_local = hhmm(partida);
      l.chegada_local = hhmm(partida + l.duracao_min);
      l.partida_epoch = epoch_local(d, partida);
      // The minute count may pass 1440 while data_voo stays the departure day: ZAV1900 leaves at
      // minute 1370 with a block of 90 and arrives at 1460, which is 00:20 of the next day.
      l.chegada_epoch = epoch_local(d, partida + l.duracao_min);
      l.matricula = aviao->matricula;
      l.icao_tipo = aviao->icao_tipo;
      l.rota_voo = rota_voo;
      // Uses the departure of the flight, not of the leg, so the legs of one flight share the
      // flag. ZAV4030 leaves at 03:40 and its second leg leaves after 05:00, yet both are marked.
      l.madrugada = m.partida_min < MADRUGADA_MIN;
      linhas.push_back(l);
      int pronta = partida + l.duracao_min + ESCALA_MIN;
      // Rounds the next departure up to 5 minutes: 523 becomes 525 and 525 stays. The present
      // departures, block times and ESCALA_MIN are all multiples of 5, so this takes effect only
      // if one of them changes.
      partida = (pronta + 4) / 5 * 5;
    }
  }
  return linhas;
}

}  // namespace darevuze::site_local
