/*
 * Builds fixed sample data for the windows and fills them without a server. Most builders make
 * JSON with the keys the site parsers read; some parse it themselves and return typed values,
 * while the others return raw JSON that the fill functions pass through site::ler_*. The logbook
 * is different: encher_diario runs the real flight worker three times on a virtual clock, so its
 * entries come from the worker's own code rather than from literals. apontar_appdata changes the
 * environment of the whole process, and only code that reads APPDATA afterwards sees the new
 * folder, so call it before anything that resolves a path from it.
 */
#include "tools/capturas/demo.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

#include "base/relogio.h"
#include "diario/diario.h"
#include "flight/voo.h"
#include "site/pastas.h"
#include "sources/fontes.h"
#include "ui/app.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_reservar.h"
#include "ui/sessao.h"

namespace darevuze::ui {

// A connected pilot with a few reservations, one of them a leg of a longer flight.
Json perfil_demo() {
  // The model and the distance are Json rather than text and number, so that a reservation can
  // carry null there; the other fields are always present with a fixed type.
  auto reserva = [](int id, const char* numero, int perna, int pernas, const char* data,
                    const char* local, const char* utc, const char* chegada, const char* o,
                    const char* co, const char* d, const char* cd, const char* mat, Json modelo,
                    const char* tipo, int min, Json dist) {
    Json r = {{"id", id},           {"numero", numero},         {"pernas", pernas},
              {"perna", perna},     {"data_voo", data},         {"partida_local", local},
              {"partida_utc", utc}, {"chegada_local", chegada}, {"origem", o},
              {"destino", d},       {"cidade_origem", co},      {"cidade_destino", cd},
              {"matricula", mat},   {"modelo", modelo},         {"icao_tipo", tipo},
              {"duracao_min", min}, {"distancia_nm", dist}};
    return r;
  };
  // The reservation list starts as an explicit empty array, and the rows are appended below. The
  // types listed here leave out B38M, which the third reservation uses, so the profile also holds
  // a flight outside the pilot's own types.
  Json p = {{"piloto", {{"nome", "Ana Duarte"}, {"codigo", "ZIV001"}}},
            {"patente", "Primeira Oficial"},
            {"proxima_patente", {{"nome", "Comandante"}, {"horas", 150}}},
            {"horas", 112.5},
            {"voos_aprovados", 48},
            {"simbrief_usuario", "anaduarte"},
            {"tipos", {"C408", "AT76", "A20N"}},
            {"reservas", Json::array()}};
  // The plain case, with every field filled in. Local time is three hours behind UTC, so 18:30
  // becomes 21:30, and 18:30 plus 75 minutes gives the 19:45 arrival. briefing_demo takes this row
  // by index 0, so it has to stay first.
  p["reservas"].push_back(reserva(101, "ZAV1204", 1, 1, "2025-03-07", "18:30",
                                  "2025-03-07 21:30:00", "19:45", "SBGR", "São Paulo", "SBRJ",
                                  "Rio de Janeiro", "PR-ZVA", "Airbus A320neo", "A20N", 75, 199.6));
  // Leg 2 of 3, with a null model and a whole-number distance, where the first row has a model
  // name and a fraction.
  p["reservas"].push_back(reserva(102, "ZAV3310", 2, 3, "2025-03-08", "07:10",
                                  "2025-03-08 10:10:00", "08:55", "SBCF", "Belo Horizonte", "SBBR",
                                  "Brasília", "PR-ZVT", nullptr, "AT76", 105, Json(324)));
  // A late departure whose UTC time falls on the following day: 22:40 local is 01:40 UTC, so the
  // date in partida_utc is one day after data_voo.
  p["reservas"].push_back(reserva(
      103, "ZAV0907", 1, 1, "2025-03-09", "22:40", "2025-03-10 01:40:00", "01:15", "SBPA",
      "Porto Alegre", "SBRF", "Recife", "PR-ZVM", "Boeing 737 MAX 8", "B38M", 215, Json(1652.4)));
  // The sparse case: an empty origin city, an empty model and a null distance. The empty model is
  // a different input from the null model of the second row.
  p["reservas"].push_back(reserva(104, "ZAV5021", 1, 1, "2025-03-11", "12:00",
                                  "2025-03-11 15:00:00", "12:50", "SBSP", "", "SBKP", "Campinas",
                                  "PR-ZVC", "", "C408", 50, nullptr));
  return p;
}

// A day's timetable with every case of the booking page: night flights and the
// next early morning, the four situations, flights held by others, a type above
// the pilot's rank and a flight of three legs.
std::vector<site::VooHorario> voos_demo() {
  Json voos = Json::array();
  // Appends straight to voos, captured by reference, so the order of the calls below is the order
  // of the timetable. They run by departure, which leaves other flights between the three legs of
  // ZAV2310.
  auto voo = [&](const char* numero, int perna, int pernas, const char* data, const char* partida,
                 const char* chegada, const char* o, const char* co, const char* d, const char* cd,
                 const char* mat, const char* tipo, int min, const char* sit,
                 Json extra = Json::object()) {
    Json v = {{"numero", numero},     {"perna", perna},           {"pernas", pernas},
              {"data_voo", data},     {"partida_local", partida}, {"chegada_local", chegada},
              {"origem", o},          {"cidade_origem", co},      {"destino", d},
              {"cidade_destino", cd}, {"matricula", mat},         {"icao_tipo", tipo},
              {"duracao_min", min},   {"situacao", sit}};
    // Copies the optional keys over the common ones; a key that is already there would be
    // replaced. Most calls pass nothing, and then the row has no piloto, proxima or rota_voo key
    // at all, rather than a null one.
    for (auto& [k, x] : extra.items()) v[k] = x;
    voos.push_back(v);
  };
  // Shared by the three legs of ZAV2310, so each leg carries the whole route and not just its own
  // two airports.
  const Json rota = {{"rota_voo", "SBKP → SBCT → SBFL → SBPA"}};
  // The same number returns as the last row, on the next day and with another status. A flight is
  // therefore told apart by number and date together, and by leg as well for ZAV2310.
  voo("ZAV4040", 1, 1, "2025-03-07", "04:50", "05:45", "SBCT", "Curitiba", "SBKP", "Campinas",
      "PR-ZTA", "AT76", 55, "encerrado");
  voo("ZAV1010", 1, 1, "2025-03-07", "06:00", "07:05", "SBSP", "São Paulo", "SBRJ",
      "Rio de Janeiro", "PR-ZNC", "A20N", 65, "voado");
  voo("ZAV1310", 1, 1, "2025-03-07", "14:00", "15:30", "SBFL", "Florianópolis", "SBPA",
      "Porto Alegre", "PS-ZCA", "C408", 90, "livre");
  voo("ZAV2310", 1, 3, "2025-03-07", "14:30", "15:40", "SBKP", "Campinas", "SBCT", "Curitiba",
      "PR-ZTC", "AT76", 70, "livre", rota);
  // Has a pilot's name although its status is "livre"; ZAV1020 below has a name with "reservado".
  // A name alone does not tell the status.
  voo("ZAV1100", 1, 1, "2025-03-07", "15:10", "18:25", "SBGR", "Guarulhos", "SBRF", "Recife",
      "PS-ZMB", "B38M", 195, "livre", {{"piloto", "Marina Duarte"}});
  voo("ZAV1020", 1, 1, "2025-03-07", "15:30", "16:35", "SBSP", "São Paulo", "SBRJ",
      "Rio de Janeiro", "PR-ZNC", "A20N", 65, "reservado", {{"piloto", "Tiago Ramos"}});
  voo("ZAV2310", 2, 3, "2025-03-07", "16:20", "17:00", "SBCT", "Curitiba", "SBFL", "Florianópolis",
      "PR-ZTC", "AT76", 40, "livre", rota);
  voo("ZAV1401", 1, 1, "2025-03-07", "16:40", "18:45", "SBSV", "Salvador", "SBBR", "Brasília",
      "PR-ZNA", "A20N", 125, "livre", {{"piloto", "Tiago Ramos"}});
  voo("ZAV2310", 3, 3, "2025-03-07", "17:40", "18:35", "SBFL", "Florianópolis", "SBPA",
      "Porto Alegre", "PR-ZTC", "AT76", 55, "livre", rota);
  voo("ZAV1800", 1, 1, "2025-03-07", "21:40", "23:00", "SBFZ", "Fortaleza", "SBBE", "Belém",
      "PS-ZMC", "B38M", 80, "livre");
  // From here on the rows belong to the following day and carry proxima, which marks them as the
  // next early morning in the same list.
  voo("ZAV4010", 1, 1, "2025-03-08", "01:30", "04:45", "SBGR", "Guarulhos", "SBFZ", "Fortaleza",
      "PS-ZMA", "B38M", 195, "livre", {{"proxima", true}});
  voo("ZAV4020", 1, 1, "2025-03-08", "02:15", "04:20", "SBBR", "Brasília", "SBRF", "Recife",
      "PR-ZNA", "A20N", 125, "livre", {{"proxima", true}});
  voo("ZAV4040", 1, 1, "2025-03-08", "04:50", "05:45", "SBCT", "Curitiba", "SBKP", "Campinas",
      "PR-ZTA", "AT76", 55, "livre", {{"proxima", true}});
  // Wrapped in an object under "voos" because the parser is given the whole reply, not the bare
  // list.
  return site::ler_voos_dia(Json{{"voos", voos}});
}

// Trips of every kind, one of them not free.
std::vector<site::Viagem> viagens_demo() {
  auto trecho = [](const char* numero, int perna, int pernas, const char* o, const char* p,
                   const char* d, const char* c, const char* mat, const char* tipo,
                   const char* sit) {
    return Json{{"numero", numero},         {"perna", perna},     {"pernas", pernas},
                {"data_voo", "2025-03-07"}, {"origem", o},        {"destino", d},
                {"partida_local", p},       {"chegada_local", c}, {"matricula", mat},
                {"icao_tipo", tipo},        {"situacao", sit}};
  };
  // Nothing is worked out here: connections, free flag, times and minutes are given by hand, so a
  // changed leg needs its trip's summary changed too.
  auto viagem = [](Json trechos, int conexoes, bool livre, const char* p, const char* c, int min) {
    return Json{{"trechos", trechos}, {"conexoes", conexoes}, {"livre", livre},
                {"partida", p},       {"chegada", c},         {"minutos", min}};
  };
  Json v = Json::array();
  // First leg of the next two trips, kept once so that both show the same flight.
  const Json kp_cf =
      trecho("ZAV1300", 1, 1, "SBKP", "06:40", "SBCF", "07:55", "PR-ZTB", "AT76", "livre");
  // One change of flight at SBCF. The minutes run from first departure to last arrival, waiting
  // included: 06:40 to 11:10 is 270.
  v.push_back(viagem(
      {kp_cf, trecho("ZAV1710", 1, 1, "SBCF", "09:00", "SBPA", "11:10", "PR-ZNB", "A20N", "livre")},
      1, true, "06:40", "11:10", 270));
  // Two changes. The last leg is "reservado", and that one leg makes the whole trip not free
  // although the other two are "livre". 06:40 to 13:30 is 410 minutes.
  v.push_back(viagem(
      {kp_cf, trecho("ZAV1700", 1, 1, "SBCF", "08:50", "SBGL", "09:55", "PR-ZTA", "AT76", "livre"),
       trecho("ZAV1500", 1, 1, "SBGL", "11:20", "SBPA", "13:30", "PR-ZNB", "A20N", "reservado")},
      2, false, "06:40", "13:30", 410));
  v.push_back(
      viagem({trecho("ZAV1320", 1, 1, "SBKP", "08:00", "SBPA", "09:45", "PS-ZCB", "C408", "livre")},
             0, true, "08:00", "09:45", 105));
  // Three legs but zero connections, because all of them are the same flight ZAV2310: a connection
  // counts a change of flight, not a landing. The count cannot be taken as the number of legs
  // minus one.
  v.push_back(
      viagem({trecho("ZAV2310", 1, 3, "SBKP", "10:00", "SBCT", "11:10", "PR-ZTC", "AT76", "livre"),
              trecho("ZAV2310", 2, 3, "SBCT", "11:50", "SBFL", "12:30", "PR-ZTC", "AT76", "livre"),
              trecho("ZAV2310", 3, 3, "SBFL", "13:10", "SBPA", "14:05", "PR-ZTC", "AT76", "livre")},
             0, true, "10:00", "14:05", 245));
  return site::ler_conexoes(Json{{"viagens", v}});
}

// The first reservation's briefing: a plan for this very leg, with an alternate.
Json briefing_demo() {
  // A copy of the first reservation, so the briefing agrees with the list in number, airports and
  // aircraft.
  Json r = perfil_demo()["reservas"][0];
  // The profile rows have no UTC arrival, so it is added here: 19:45 local plus three hours.
  r["chegada_utc"] = "2025-03-07 22:45:00";
  // The fuel figures add up and should be changed together. Taxi 200, trip 3560, contingency 180,
  // alternate 1150, reserve 1120 and extra 270 make the 6480 of "rampa"; taking taxi and trip away
  // from that leaves the 2720 of "pouso".
  Json ofp = {{"unidade", "kgs"},
              {"nivel", 35000},
              {"ci", 30},
              {"pista_saida", "10L"},
              {"pista_chegada", "20L"},
              {"alternado", "SBGL"},
              {"tempo_rota_s", 3420},
              {"dist_rota", 203},
              {"pesos", {{"pax", 162}, {"zfw", 60250}, {"tow", 66730}}},
              {"combustivel",
               {{"taxi", 200},
                {"viagem", 3560},
                {"contingencia", 180},
                {"alternado", 1150},
                {"reserva", 1120},
                {"extra", 270},
                {"rampa", 6480},
                {"pouso", 2720}}},
              {"origem", "SBGR"},
              {"rota", "UTRA1A UTRAP UZ24 PAI DCT BOKAN BOKA1A"},
              {"destino", "SBRJ"}};
  return {{"reserva", r},
          {"ofp", ofp},
          {"ofp_confere", true},
          {"simbrief_usuario", "anaduarte"},
          {"aeroportos",
           Json::array({{{"icao", "SBGR"}, {"nome", "Guarulhos"}, {"cidade", "São Paulo"}},
                        {{"icao", "SBRJ"}, {"nome", "Santos Dumont"}, {"cidade", "Rio de Janeiro"}},
                        {{"icao", "SBGL"}, {"nome", "Galeão"}, {"cidade", "Rio de Janeiro"}}})}};
}

// Weather reports keyed by airport code. The two entries differ in type on purpose of coverage:
// wind direction is a number for SBGR and the text "VRB" for SBRJ, visibility is the text "6+" and
// then the number 4. The briefing's alternate, SBGL, has no entry, so the page also meets an
// airport without a report.
std::map<std::string, Json> metar_demo() {
  return {{"SBGR",
           {{"icaoId", "SBGR"},
            {"wdir", 90},
            {"wspd", 12},
            {"visib", "6+"},
            {"temp", 26.5},
            {"altim", 1012.5},
            {"fltCat", "VFR"},
            {"rawOb", "METAR SBGR 072100Z 09012KT 9999 FEW030 26/18 Q1012"}}},
          {"SBRJ",
           {{"icaoId", "SBRJ"},
            {"wdir", "VRB"},
            {"wspd", 3},
            {"visib", 4},
            {"temp", 29.0},
            {"altim", 1011.0},
            {"fltCat", "MVFR"},
            {"rawOb", "METAR SBRJ 072100Z VRB03KT 7000 -RA BKN012 29/21 Q1011"}}}};
}

// Filed flights of every status, one without a number and one of a type the
// window does not name.
Json historico_demo() {
  // Number, registration, minutes, landing rate and grade are Json so that a row can pass null for
  // them.
  auto voo = [](int id, const char* data, Json numero, const char* o, const char* d, Json mat,
                const char* tipo, Json min, Json fpm, Json nota, const char* status) {
    Json v = {{"id", id},     {"data", data},     {"numero", numero},  {"origem", o},
              {"destino", d}, {"matricula", mat}, {"icao_tipo", tipo}, {"minutos_voo", min},
              {"nota", nota}, {"status", status}};
    // A missing landing rate leaves the key out, while the other missing values stay in the row as
    // null. Flight 49 has both forms, so the parser has to cope with an absent key as well as a
    // null one.
    if (!fpm.is_null()) v["taxa_pouso_fpm"] = fpm;
    return v;
  };
  // Newest first. Flight 52 is the one detalhe_demo describes: 66 minutes, 724 fpm, grade 40 and
  // "reprovado" have to match there.
  return {{"voos", Json::array({voo(58, "2025-03-06", "ZAV1204", "SBGR", "SBRJ", "PR-ZVA", "A20N",
                                    72, 182, 100, "aprovado"),
                                voo(57, "2025-03-02", "ZAV3310", "SBCF", "SBBR", "PR-ZVT", "AT76",
                                    101, 342, 95, "aprovado"),
                                voo(55, "2025-02-25", "ZAV0907", "SBPA", "SBRF", "PR-ZVM", "B38M",
                                    221, 512, 65, "pendente"),
                                voo(54, "2025-02-18", "ZAV5021", "SBSP", "SBKP", "PR-ZVC", "C408",
                                    48, 95, 100, "aprovado"),
                                voo(52, "2025-02-11", "ZAV1021", "SBRJ", "SBSP", "PR-ZVA", "A20N",
                                    66, 724, 40, "reprovado"),
                                voo(49, "2025-01-30", nullptr, "SBKP", "SBCT", nullptr, "E195",
                                    nullptr, nullptr, nullptr, "pendente"),
                                voo(47, "2025-01-21", "ZAV1010", "SBSP", "SBRJ", "PR-ZVA", "A20N",
                                    61, 240, 100, "aprovado")})}};
}

// Totals and breakdowns are written by hand but agree with each other. The six months add up to
// 3470 minutes, as do the three types (1890 + 1105 + 475), and both the landing bands (6 + 15 + 12
// + 5 + 3) and the types (22 + 12 + 7) give 41 flights. The routes add up to only 26, so they are
// not a full split of the flights.
Json estatisticas_demo() {
  Json meses = Json::array();
  // Runs parallel to nomes, and the loop below counts to a fixed 6, so both arrays must keep six
  // entries. The second month has zero minutes and is still sent, so the series has no gap.
  const int minutos[] = {310, 0, 455, 820, 610, 1275};
  const char* nomes[] = {"2024-10", "2024-11", "2024-12", "2025-01", "2025-02", "2025-03"};
  for (int i = 0; i < 6; ++i) meses.push_back({{"mes", nomes[i]}, {"minutos", minutos[i]}});
  return {{"totais",
           {{"minutos", 3470},
            {"voos", 41},
            {"distancia", 18342.6},
            {"combustivel", 96410},
            {"nota_media", 91.4},
            {"pouso_medio", 236.5},
            {"melhor_pouso", 64},
            {"pontuais", 35},
            {"com_horario", 40},
            {"mais_longo", 221},
            {"notas_100", 17}}},
          {"por_mes", meses},
          {"pousos", Json::array({{{"faixa", 0}, {"n", 6}},
                                  {{"faixa", 1}, {"n", 15}},
                                  {{"faixa", 2}, {"n", 12}},
                                  {{"faixa", 3}, {"n", 5}},
                                  {{"faixa", 4}, {"n", 3}}})},
          {"por_tipo", Json::array({{{"icao_tipo", "A20N"}, {"voos", 22}, {"minutos", 1890}},
                                    {{"icao_tipo", "AT76"}, {"voos", 12}, {"minutos", 1105}},
                                    {{"icao_tipo", "C408"}, {"voos", 7}, {"minutos", 475}}})},
          {"rotas", Json::array({{{"origem", "SBSP"}, {"destino", "SBRJ"}, {"voos", 9}},
                                 {{"origem", "SBRJ"}, {"destino", "SBSP"}, {"voos", 8}},
                                 {{"origem", "SBKP"}, {"destino", "SBCF"}, {"voos", 4}},
                                 {{"origem", "SBFL"}, {"destino", "SBPA"}, {"voos", 3}},
                                 {{"origem", "SBBR"}, {"destino", "SBSV"}, {"voos", 2}}})}};
}

// A refused flight with the administration's comment and two alerts.
Json detalhe_demo() {
  // The time is Json because one of the alerts has none; its null sits between timed events, so
  // the order comes from the list and not from sorting by time.
  auto ev = [](Json t, const char* tipo, const char* texto, int pen) {
    return Json{{"t", t}, {"tipo", tipo}, {"texto", texto}, {"penalidade", pen}};
  };
  return {
      {"voo",
       {{"numero", "ZAV1021"},
        {"origem", "SBRJ"},
        {"destino", "SBSP"},
        {"status", "reprovado"},
        {"nota", 40},
        {"minutos_voo", 66},
        {"distancia_nm", 201.3},
        {"taxa_pouso_fpm", 724},
        {"comentario_admin",
         "Simulação acelerada e pouso muito duro. Refaça o trecho com a simulação em "
         "tempo real e uma aproximação estabilizada."}}},
      {"eventos",
       Json::array(
           {ev("2025-02-11 21:15:02", "info", "Darevuze iniciado — combustível a bordo 3400 kg", 0),
            ev("2025-02-11 21:30:10", "info", "Saída do portão — combustível a bordo 3400 kg", 0),
            ev("2025-02-11 21:31:10", "fase", "Táxi", 0),
            ev("2025-02-11 21:42:10", "fase", "Decolagem", 0),
            ev("2025-02-11 21:43:10", "fase", "Subida", 0),
            ev("2025-02-11 21:45:10", "alerta", "Simulação acelerada (4x) em voo", 10),
            ev(nullptr, "alerta", "Freio de estacionamento acionado em movimento", 10),
            ev("2025-02-11 22:10:40", "fase", "Descida", 0),
            ev("2025-02-11 22:30:12", "info", "Toque a -724 fpm", 0),
            ev("2025-02-11 22:36:12", "fase", "Chegada", 0)})}};
}

namespace {

// A test flight between São Paulo and Rio flown by the worker on a virtual clock
// starting at `inicio`, into the logbook of the private folder, until `acabou`
// holds; then `fim` hands the logbook what the lifecycle would (report and
// grade, or the cancel).
void voar_para_o_diario(
    diario::Diario& d, double inicio, bool falhas, Json info,
    const std::function<bool(const rastreio::Rastreador&, double)>& acabou,
    const std::function<void(diario::Diario&, const voo::Voo&, const RelogioVirtual&)>& fim) {
  // Declared before the source and the worker, which are both given this clock, so it is destroyed
  // after them.
  RelogioVirtual relogio(inicio);
  auto fonte = std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4356, -46.4731},
                                                    fontes::Coord{-22.8099, -43.2505}, 24000, 240,
                                                    falhas, relogio);
  voo::InicioDiario i;
  i.piloto = "ZIV001";
  i.tipo = "A20N";
  // Nothing listens on port 9: every upload fails at once.
  auto w = std::make_shared<voo::Voo>(
      site::Site("http://127.0.0.1:9", "", 1.0), std::move(info), std::move(fonte),
      std::make_shared<voo::FilaMensagens>(), std::nullopt, relogio, "nao-gravado.json",
      std::shared_ptr<voo::DiarioVoo>(&d, [](voo::DiarioVoo*) {}), i);
  // Replaces the worker's file writing with a function that does nothing, and must be set before
  // run() starts. The logbook is still written: it reaches the worker as a shared_ptr whose
  // deleter is empty, since the caller owns it and uses it for the next flight.
  w->gravar = [](const std::filesystem::path&, std::string_view) {};
  // The clock starts at a large value, so acabou gets the seconds since this point, not the raw
  // reading.
  const double t0 = relogio.monotono();
  // Checks for the end from inside the clock's wait hook. The worker's lock is taken before its
  // tracker is read. If acabou never became true, nothing else in this function would stop the
  // run.
  relogio.ao_esperar = [&](double) {
    std::lock_guard lk(w->trava);
    if (acabou(w->r, relogio.monotono() - t0)) w->parar.definir();
  };
  w->run();
  // The hook is removed before fim runs, because it takes w->trava and graduar's function holds
  // that same lock while it builds the report.
  relogio.ao_esperar = nullptr;
  fim(d, *w, relogio);
}

}  // namespace

// Three flights of the pilot's logbook: graded, under review after the
// failing test flight, and cancelled in cruise.
void encher_diario() {
  diario::Diario d(site::ARQ_DIARIO());
  auto info = [](int id, const char* numero) {
    return Json{{"voo_id", id},
                {"numero", numero},
                {"origem", "SBGR"},
                {"destino", "SBRJ"},
                {"matricula", "PR-ZVA"},
                {"partida_local", "18:30"},
                {"chegada_local", "19:45"}};
  };
  // Both conditions are needed: a flight that finished at 200 virtual seconds keeps running until
  // the clock has passed 260, and one that has not finished by then goes on until it does.
  auto chegou = [](const rastreio::Rastreador& r, double t) { return r.terminou && t > 260; };
  // Returns the closing step for a flight that gets an answer from the site. The answer is
  // captured by value, since the returned function runs after graduar's own argument is gone.
  auto graduar = [](Json resposta) {
    return [resposta](diario::Diario& d, const voo::Voo& w, const RelogioVirtual& relogio) {
      Json relatorio;
      {
        // The lock covers only the reading of the tracker. The report is declared outside this
        // block so that it outlives the lock, and the logbook calls below run with the lock
        // released.
        std::lock_guard lk(w.trava);
        relatorio = w.r.pirep("Vento cruzado na final, tudo tranquilo.");
      }
      // The report goes in before its answer, both under the key the worker holds for this flight.
      // The time is the virtual clock's, so the entry is dated within the simulated flight and not
      // at the moment the program runs.
      d.relatorio(w.chave_diario, relatorio, relogio.agora());
      d.resposta(w.chave_diario, resposta);
    };
  };
  // The start times are Unix seconds, 259200 apart, so the three flights begin at the same hour
  // every third day.
  voar_para_o_diario(d, 1740858600, false, info(5101, "ZAV1204"), chegou,  // 2025-03-01 19:50Z
                     graduar({{"status", "aprovado"}, {"nota", 100}}));
  voar_para_o_diario(d, 1741117800, true, info(5117, "ZAV1204"), chegou,  // 2025-03-04 19:50Z
                     graduar({{"status", "pendente"}, {"nota", 70}}));
  // Stops at the first check that finds the cruise phase, whatever the elapsed time. No report or
  // answer is recorded for it, only the cancel.
  voar_para_o_diario(
      d, 1741377000, false, info(5123, "ZAV1208"),  // 2025-03-07 19:50Z
      [](const rastreio::Rastreador& r, double) { return r.fase == "Cruzeiro"; },
      [](diario::Diario& d, const voo::Voo& w, const RelogioVirtual&) {
        d.cancelado(w.chave_diario);
      });
  // Called once, after all three flights are in the logbook.
  d.sincronizar();
}

void apontar_appdata(const QString& pasta) {
#ifdef _WIN32
  // The wide call keeps accented characters in the folder name whatever the system code page. An
  // empty folder would remove the variable instead of setting it to an empty value.
  _wputenv_s(L"APPDATA", QDir::toNativeSeparators(pasta).toStdWString().c_str());
#else
  qputenv("APPDATA", QFile::encodeName(pasta));
#endif
}

// Puts the main window in a connected state by calling the display methods directly with sample
// data. The key is set first, then the screen is chosen and the profile handed over, and the pages
// are filled last. The timetable arrives already parsed; the profile, history and statistics are
// parsed here.
void encher_janela(App& app) {
  app.sessao().definir_cfg("chave", "demonstracao");
  app.mostrar_tela("principal");
  app.sessao()._conectado(site::ler_perfil(perfil_demo()));
  app.pagina_reservar()->mostrar_voos(voos_demo());
  app.historico()->_mostrar_historico(site::ler_historico(historico_demo()));
  app.estatisticas()->_mostrar_estatisticas(site::ler_estatisticas(estatisticas_demo()));
}

// Parses the briefing once and uses the same object for the session and for the list of weather
// codes, so the page's reports belong to the airports of the briefing shown.
void encher_briefing(App& app) {
  const site::Briefing b = site::ler_briefing(briefing_demo());
  app.sessao().definir_briefing(b);
  app.pag_briefing()->_mostrar_metar(codigos_metar(b), metar_demo());
}

}  // namespace darevuze::ui
