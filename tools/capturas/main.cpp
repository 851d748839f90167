// darevuze-capturas PASTA: PNGs of the login screen, of each page, of the side
// windows and of the settings dialog, at 1120 x 760 with demo data, for reviewing
// the look. Uses a private application-data folder, with a logbook of three
// flights flown on a virtual clock, and never calls the site.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <filesystem>

#include "base/relogio.h"
#include "flight/voo.h"
#include "site/chaveiro.h"
#include "site/pastas.h"
#include "sources/fontes.h"
#include "ui/app.h"
#include "ui/aviso_pouso.h"
#include "ui/dialogo_config.h"
#include "ui/dialogos.h"
#include "ui/diario/diario.h"
#include "ui/janela_detalhe.h"
#include "ui/janela_diario.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_diario.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_reservar.h"
#include "ui/pagina_voo.h"
#include "ui/planejador.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

// A connected pilot with a few reservations, one of them a leg of a longer flight.
Json perfil_demo() {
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
  Json p = {{"piloto", {{"nome", "Ana Duarte"}, {"codigo", "ZIV001"}}},
            {"patente", "Primeira Oficial"},
            {"proxima_patente", {{"nome", "Comandante"}, {"horas", 150}}},
            {"horas", 112.5},
            {"voos_aprovados", 48},
            {"simbrief_usuario", "anaduarte"},
            {"tipos", {"C408", "AT76", "A20N"}},
            {"reservas", Json::array()}};
  p["reservas"].push_back(reserva(101, "ZAV1204", 1, 1, "2025-03-07", "18:30",
                                  "2025-03-07 21:30:00", "19:45", "SBGR", "São Paulo", "SBRJ",
                                  "Rio de Janeiro", "PR-ZVA", "Airbus A320neo", "A20N", 75, 199.6));
  p["reservas"].push_back(reserva(102, "ZAV3310", 2, 3, "2025-03-08", "07:10",
                                  "2025-03-08 10:10:00", "08:55", "SBCF", "Belo Horizonte", "SBBR",
                                  "Brasília", "PR-ZVT", nullptr, "AT76", 105, Json(324)));
  p["reservas"].push_back(reserva(
      103, "ZAV0907", 1, 1, "2025-03-09", "22:40", "2025-03-10 01:40:00", "01:15", "SBPA",
      "Porto Alegre", "SBRF", "Recife", "PR-ZVM", "Boeing 737 MAX 8", "B38M", 215, Json(1652.4)));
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
  auto voo = [&](const char* numero, int perna, int pernas, const char* data, const char* partida,
                 const char* chegada, const char* o, const char* co, const char* d, const char* cd,
                 const char* mat, const char* tipo, int min, const char* sit,
                 Json extra = Json::object()) {
    Json v = {{"numero", numero},     {"perna", perna},           {"pernas", pernas},
              {"data_voo", data},     {"partida_local", partida}, {"chegada_local", chegada},
              {"origem", o},          {"cidade_origem", co},      {"destino", d},
              {"cidade_destino", cd}, {"matricula", mat},         {"icao_tipo", tipo},
              {"duracao_min", min},   {"situacao", sit}};
    for (auto& [k, x] : extra.items()) v[k] = x;
    voos.push_back(v);
  };
  const Json rota = {{"rota_voo", "SBKP → SBCT → SBFL → SBPA"}};
  voo("ZAV4040", 1, 1, "2025-03-07", "04:50", "05:45", "SBCT", "Curitiba", "SBKP", "Campinas",
      "PR-ZTA", "AT76", 55, "encerrado");
  voo("ZAV1010", 1, 1, "2025-03-07", "06:00", "07:05", "SBSP", "São Paulo", "SBRJ",
      "Rio de Janeiro", "PR-ZNC", "A20N", 65, "voado");
  voo("ZAV1310", 1, 1, "2025-03-07", "14:00", "15:30", "SBFL", "Florianópolis", "SBPA",
      "Porto Alegre", "PS-ZCA", "C408", 90, "livre");
  voo("ZAV2310", 1, 3, "2025-03-07", "14:30", "15:40", "SBKP", "Campinas", "SBCT", "Curitiba",
      "PR-ZTC", "AT76", 70, "livre", rota);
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
  voo("ZAV4010", 1, 1, "2025-03-08", "01:30", "04:45", "SBGR", "Guarulhos", "SBFZ", "Fortaleza",
      "PS-ZMA", "B38M", 195, "livre", {{"proxima", true}});
  voo("ZAV4020", 1, 1, "2025-03-08", "02:15", "04:20", "SBBR", "Brasília", "SBRF", "Recife",
      "PR-ZNA", "A20N", 125, "livre", {{"proxima", true}});
  voo("ZAV4040", 1, 1, "2025-03-08", "04:50", "05:45", "SBCT", "Curitiba", "SBKP", "Campinas",
      "PR-ZTA", "AT76", 55, "livre", {{"proxima", true}});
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
  auto viagem = [](Json trechos, int conexoes, bool livre, const char* p, const char* c, int min) {
    return Json{{"trechos", trechos}, {"conexoes", conexoes}, {"livre", livre},
                {"partida", p},       {"chegada", c},         {"minutos", min}};
  };
  Json v = Json::array();
  const Json kp_cf =
      trecho("ZAV1300", 1, 1, "SBKP", "06:40", "SBCF", "07:55", "PR-ZTB", "AT76", "livre");
  v.push_back(viagem(
      {kp_cf, trecho("ZAV1710", 1, 1, "SBCF", "09:00", "SBPA", "11:10", "PR-ZNB", "A20N", "livre")},
      1, true, "06:40", "11:10", 270));
  v.push_back(viagem(
      {kp_cf, trecho("ZAV1700", 1, 1, "SBCF", "08:50", "SBGL", "09:55", "PR-ZTA", "AT76", "livre"),
       trecho("ZAV1500", 1, 1, "SBGL", "11:20", "SBPA", "13:30", "PR-ZNB", "A20N", "reservado")},
      2, false, "06:40", "13:30", 410));
  v.push_back(
      viagem({trecho("ZAV1320", 1, 1, "SBKP", "08:00", "SBPA", "09:45", "PS-ZCB", "C408", "livre")},
             0, true, "08:00", "09:45", 105));
  v.push_back(
      viagem({trecho("ZAV2310", 1, 3, "SBKP", "10:00", "SBCT", "11:10", "PR-ZTC", "AT76", "livre"),
              trecho("ZAV2310", 2, 3, "SBCT", "11:50", "SBFL", "12:30", "PR-ZTC", "AT76", "livre"),
              trecho("ZAV2310", 3, 3, "SBFL", "13:10", "SBPA", "14:05", "PR-ZTC", "AT76", "livre")},
             0, true, "10:00", "14:05", 245));
  return site::ler_conexoes(Json{{"viagens", v}});
}

// The first reservation's briefing: a plan for this very leg, with an alternate.
Json briefing_demo() {
  Json r = perfil_demo()["reservas"][0];
  r["chegada_utc"] = "2025-03-07 22:45:00";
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
  auto voo = [](int id, const char* data, Json numero, const char* o, const char* d, Json mat,
                const char* tipo, Json min, Json fpm, Json nota, const char* status) {
    Json v = {{"id", id},     {"data", data},     {"numero", numero},  {"origem", o},
              {"destino", d}, {"matricula", mat}, {"icao_tipo", tipo}, {"minutos_voo", min},
              {"nota", nota}, {"status", status}};
    if (!fpm.is_null()) v["taxa_pouso_fpm"] = fpm;
    return v;
  };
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

Json estatisticas_demo() {
  Json meses = Json::array();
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

bool salvar(QWidget* w, const QDir& dir, const QString& nome, QTextStream& out) {
  QCoreApplication::sendPostedEvents();
  const QPixmap pm = w->grab();
  const QString arq = dir.filePath(nome + ".png");
  const bool ok = pm.save(arq, "PNG");
  out << (ok ? "" : "falhou: ") << arq << " (" << pm.width() << " x " << pm.height() << ")\n";
  return ok;
}

class ChaveiroVazio final : public site::Chaveiro {
 public:
  void ler(Pronto pronto) override { pronto({Estado::ausente, {}}); }
  void gravar(std::string, Pronto pronto) override { pronto({}); }
  void apagar(Pronto pronto) override { pronto({Estado::ausente, {}}); }
};

// Lays out what changed before a picture is taken: a label that grows moves its
// card one level per pass of the event loop.
bool salvar_pronto(QWidget* w, const QDir& dir, const QString& nome, QTextStream& out) {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return salvar(w, dir, nome, out);
}

// Feeds the test flight's readings from second `de` to `ate` straight into a
// worker that never runs, and lists the new events on the flight page as the
// pump would.
void voar(App& app, const fontes::FonteTeste& fonte, const RelogioVirtual& relogio, int de,
          int ate) {
  voo::Voo& v = *app.controle().voo();
  for (int t = de; t <= ate; ++t) {
    relogio.avancar(1);
    const auto a = fonte.ler_em(t);
    if (!a) continue;
    std::vector<rastreio::Evento> novos;
    {
      std::lock_guard lk(v.trava);
      const size_t n = v.r.eventos.size();
      v.r.amostra(*a, 1);
      v.amostra = a;
      novos.assign(v.r.eventos.begin() + static_cast<std::ptrdiff_t>(n), v.r.eventos.end());
    }
    for (const auto& e : novos) app._novo_evento(QString::fromStdString(voo::linha_evento(e)));
  }
  app._mostrar_estado();
}

// The flight page mid-flight and after the touchdown, the mini panel and the
// landing notice, from a test flight between São Paulo and Rio.
bool capturar_voo(App& app, const QDir& dir, const QString& pasta_voo, QTextStream& out) {
  const fontes::Coord sbgr{-23.4356, -46.4731}, sbrj{-22.9105, -43.1631};
  site::Aeroporto gr{"SBGR", sbgr.first, sbgr.second, "Guarulhos", {}};
  site::Aeroporto rj{"SBRJ", sbrj.first, sbrj.second, "Rio de Janeiro", {}};
  app.sessao().acrescentar_aeroportos({gr, rj});
  const Json info = {{"voo_id", 5123},          {"numero", "ZAV1204"},   {"origem", "SBGR"},
                     {"destino", "SBRJ"},       {"matricula", "PR-ZVA"}, {"partida_local", "18:30"},
                     {"chegada_local", "19:45"}};
  RelogioVirtual relogio;
  auto fonte = std::make_unique<fontes::FonteTeste>(sbgr, sbrj, 24000, 240, false, relogio);
  const fontes::FonteTeste& leituras = *fonte;
  voo::ControleVoo& controle = app.controle();
  controle._assumir(
      std::make_shared<voo::Voo>(site::Site("http://127.0.0.1:9"), info, std::move(fonte), nullptr,
                                 std::nullopt, relogio,
                                 std::filesystem::path(pasta_voo.toStdU16String()) / "voo.json"),
      info);
  app.pagina_voo()->iniciado(info);
  app.pagina_voo()->e_coment()->setText("Vento cruzado na final, tudo tranquilo.");
  app.ir("voo");

  bool ok = true;
  voar(app, leituras, relogio, 0, 130);
  app._novo_evento("⚠ Luz de pouso apagada abaixo de 10.000 ft  (-5)");
  ok = salvar_pronto(&app, dir, "voo_em_cruzeiro", out) && ok;

  app.alternar_mini();
  ok = salvar_pronto(app.mini(), dir, "mini_painel", out) && ok;

  int toque = 0;
  for (int t = 131; t < 240 && !toque; ++t) {
    voar(app, leituras, relogio, t, t);
    std::lock_guard lk(controle.voo()->trava);
    if (controle.voo()->r.toque_fpm) toque = t;
  }
  voar(app, leituras, relogio, toque + 1, toque + 12);
  ok = salvar_pronto(&app, dir, "voo_depois_do_pouso", out) && ok;
  ok = salvar_pronto(app.mini(), dir, "mini_painel_pouso", out) && ok;

  std::optional<long long> fpm;
  {
    std::lock_guard lk(controle.voo()->trava);
    fpm = controle.voo()->r.toque_fpm;
  }
  auto* aviso = new AvisoPouso(&app, fpm.value_or(0));
  ok = salvar_pronto(aviso, dir, "aviso_pouso", out) && ok;
  aviso->close();

  app.mini()->ocioso();
  ok = salvar_pronto(app.mini(), dir, "mini_painel_sem_voo", out) && ok;
  app.alternar_mini();
  controle._fim_voo();
  return ok;
}

// A test flight between São Paulo and Rio flown by the worker on a virtual clock
// starting at `inicio`, into the logbook of the private folder, until `acabou`
// holds; then `fim` hands the logbook what the lifecycle would (report and
// grade, or the cancel).
void voar_para_o_diario(
    diario::Diario& d, double inicio, bool falhas, Json info,
    const std::function<bool(const rastreio::Rastreador&, double)>& acabou,
    const std::function<void(diario::Diario&, const voo::Voo&, const RelogioVirtual&)>& fim) {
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
  w->gravar = [](const std::filesystem::path&, std::string_view) {};
  const double t0 = relogio.monotono();
  relogio.ao_esperar = [&](double) {
    std::lock_guard lk(w->trava);
    if (acabou(w->r, relogio.monotono() - t0)) w->parar.definir();
  };
  w->run();
  relogio.ao_esperar = nullptr;
  fim(d, *w, relogio);
}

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
  auto chegou = [](const rastreio::Rastreador& r, double t) { return r.terminou && t > 260; };
  auto graduar = [](Json resposta) {
    return [resposta](diario::Diario& d, const voo::Voo& w, const RelogioVirtual& relogio) {
      Json relatorio;
      {
        std::lock_guard lk(w.trava);
        relatorio = w.r.pirep("Vento cruzado na final, tudo tranquilo.");
      }
      d.relatorio(w.chave_diario, relatorio, relogio.agora());
      d.resposta(w.chave_diario, resposta);
    };
  };
  voar_para_o_diario(d, 1740858600, false, info(5101, "ZAV1204"), chegou,  // 2025-03-01 19:50Z
                     graduar({{"status", "aprovado"}, {"nota", 100}}));
  voar_para_o_diario(d, 1741117800, true, info(5117, "ZAV1204"), chegou,  // 2025-03-04 19:50Z
                     graduar({{"status", "pendente"}, {"nota", 70}}));
  voar_para_o_diario(
      d, 1741377000, false, info(5123, "ZAV1208"),  // 2025-03-07 19:50Z
      [](const rastreio::Rastreador& r, double) { return r.fase == "Cruzeiro"; },
      [](diario::Diario& d, const voo::Voo& w, const RelogioVirtual&) {
        d.cancelado(w.chave_diario);
      });
  d.sincronizar();
}

bool esperar(const std::function<bool()>& pronto, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pronto()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The logbook page with its flights, and the window of the graded flight.
bool capturar_diario(App& app, const QDir& dir, QTextStream& out) {
  app.sessao().acrescentar_aeroportos({{"SBGR", -23.4356, -46.4731, "Guarulhos", {}},
                                       {"SBSP", -23.6261, -46.6564, "São Paulo", {}},
                                       {"SBKP", -23.0074, -47.1345, "Campinas", {}},
                                       {"SBRJ", -22.8099, -43.2505, "Rio de Janeiro", {}},
                                       {"SBSJ", -23.2292, -45.8615, "São José dos Campos", {}}});
  PaginaDiario* pg = app.pagina_diario();
  app.ir("diario");
  if (!esperar([&] { return app.tarefas_em_curso() == 0 && pg->tabela()->linhas() >= 3; }, 10000)) {
    out << "falhou: o diário não mostrou os voos\n";
    return false;
  }
  bool ok = salvar_pronto(&app, dir, "pagina_diario", out);
  pg->tabela()->selecionar(pg->tabela()->id(2));
  pg->abrir_voo();
  if (!esperar([&] { return !app.findChildren<JanelaDiario*>().isEmpty(); }, 10000)) {
    out << "falhou: o voo do diário não abriu\n";
    return false;
  }
  JanelaDiario* j = app.findChildren<JanelaDiario*>().front();
  ok = salvar_pronto(j, dir, "diario_voo", out) && ok;
  j->close();
  pg->filtro()->setText("cancelado");
  ok = salvar_pronto(&app, dir, "pagina_diario_filtro", out) && ok;
  pg->filtro()->clear();
  return ok;
}

// The private folder as APPDATA, whatever characters its path holds.
void apontar_appdata(const QString& pasta) {
#ifdef _WIN32
  _wputenv_s(L"APPDATA", QDir::toNativeSeparators(pasta).toStdWString().c_str());
#else
  qputenv("APPDATA", QFile::encodeName(pasta));
#endif
}

int capturar(const QString& pasta) {
  QTextStream out(stdout);
  QDir dir(pasta);
  if (!dir.mkpath(".")) {
    out << "não consegui criar " << pasta << "\n";
    return 1;
  }
  // A private, empty configuration and an empty credential store (never the
  // pilot's own): no stored key, so nothing connects.
  QTemporaryDir dados;
  apontar_appdata(dados.path());

  encher_diario();

  OpcoesApp opcoes;
  opcoes.chaveiro = std::make_shared<ChaveiroVazio>();
  App app(opcoes);
  app.resize(1120, 760);
  app.show();
  app.mostrar_tela("login");
  bool ok = salvar(&app, dir, "login", out);

  // A pilot with an account (the key stays in memory: nothing connects).
  app.sessao().definir_cfg("chave", "demonstracao");
  app.mostrar_tela("principal");
  app.sessao()._conectado(site::ler_perfil(perfil_demo()));
  app.pagina_reservar()->mostrar_voos(voos_demo());
  app.historico()->_mostrar_historico(site::ler_historico(historico_demo()));
  app.estatisticas()->_mostrar_estatisticas(site::ler_estatisticas(estatisticas_demo()));
  app.log(
      "Exemplo de uma linha de registro bem comprida, para ver como a barra de status corta o "
      "texto quando ele passa de cento e dez caracteres.");
  for (const auto& p : PAGINAS) {
    app.ir(QString::fromUtf8(p.chave));
    ok = salvar(&app, dir, QStringLiteral("pagina_%1").arg(p.chave), out) && ok;
  }
  app.ir("reservar");
  app.pagina_reservar()->so_reservaveis()->setChecked(false);
  ok = salvar(&app, dir, "pagina_reservar_todos", out) && ok;
  app.pagina_reservar()->so_reservaveis()->setChecked(true);

  // The briefing page with a plan and the weather (the alternate has no report).
  if (PaginaBriefing* pb = app.pag_briefing()) {
    const site::Briefing b = site::ler_briefing(briefing_demo());
    app.sessao().definir_briefing(b);
    pb->_mostrar_metar(codigos_metar(b), metar_demo());
    app.ir("briefing");
    ok = salvar(&app, dir, "pagina_briefing_plano", out) && ok;
  }
  app.ir("inicio");

  {
    std::vector<site::Aeroporto> lista;
    for (const auto& [icao, cidade] :
         std::vector<std::pair<std::string, std::string>>{{"SBGR", "Guarulhos"},
                                                          {"SBSP", "São Paulo"},
                                                          {"SBKP", "Campinas"},
                                                          {"SBRJ", "Rio de Janeiro"},
                                                          {"SBGL", "Rio de Janeiro"},
                                                          {"SBPA", "Porto Alegre"},
                                                          {"SBCF", "Belo Horizonte"},
                                                          {"SBBE", "Belém"}})
      lista.push_back({icao, 0, 0, cidade, {}});
    app.sessao().acrescentar_aeroportos(lista);
    auto* p = new JanelaPlanejador(app.sessao(), app.tarefas(), app.dialogos(), relogio_sistema(),
                                   {}, &app);
    p->show();
    p->saindo()->setCurrentText("Campinas — SBKP");
    p->indo()->setCurrentText("Porto Alegre — SBPA");
    p->mostrar_viagens(viagens_demo());
    p->tabela()->selecionar("1.1");
    ok = salvar(p, dir, "planejador", out) && ok;
    p->close();
  }

  ok = capturar_voo(app, dir, dados.path(), out) && ok;
  ok = capturar_diario(app, dir, out) && ok;
  app.ir("inicio");

  app.configuracoes();
  if (auto* d = app.dialogo_config()) {
    QCoreApplication::sendPostedEvents();
    ok = salvar(d, dir, "configuracoes", out) && ok;
    d->close();
  }

  auto* detalhe = new JanelaDetalhe(&app, site::ler_detalhe_voo(detalhe_demo()));
  detalhe->show();
  ok = salvar(detalhe, dir, "detalhe_voo", out) && ok;
  detalhe->close();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace darevuze::ui

int main(int argc, char** argv) {
  QApplication qa(argc, argv);
  darevuze::ui::carregar_traducao_qt();
  const QStringList args = QApplication::arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "uso: darevuze-capturas PASTA\n";
    return 2;
  }
  return darevuze::ui::capturar(args[1]);
}
