// The "Diário" page: the flights of the logbook file, its filter, a damaged file,
// a flight's window with its drawings, and the exports through the save dialog.

#include "diario/diario.h"

#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>
#include <iterator>
#include <map>

#include "apoio.h"
#include "diario/exportar.h"
#include "tests/diario/apoio_diario.h"
#include "ui/janela_diario.h"
#include "ui/kit/botao.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/pagina_diario.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

namespace fs = std::filesystem;

// 2025-03-07 21:30:00 UTC.
constexpr double MARCO = 1741383000;

// A flight written straight through the store, as the writer would have left it.
struct VooFicticio {
  // Becomes the second half of the key in gravar(). The "voo_id" inside info is 1 for each flight
  // built by info(), so two flights in one store need different values here, such as 11, 12 and 13
  // in tres_voos().
  long long voo_id;
  Json info;
  // Start of the flight in Unix seconds, UTC. gravar() also derives the time of the report from
  // it, 4000 s later.
  double inicio;
  std::string tipo = "A20N";
  // A null report, a null answer or a null situacao makes gravar() skip that step, so a flight can
  // stop at any stage: flight 12 of tres_voos() has neither report nor answer, just the cancelled
  // state.
  Json relatorio = nullptr;
  Json resposta = nullptr;
  const char* situacao = nullptr;
};

// Builds a sent, approved flight and then overrides the fields named in `extra`, so a case lists
// just what differs. The keys are this helper's own ("toque" sets toque_fpm), and an unknown key
// is ignored without a word: a misspelt one leaves the base value in place.
diario::ResumoVoo resumo(Json extra = Json::object()) {
  diario::ResumoVoo r;
  r.id = 7;
  r.numero = "RZV1234";
  r.origem = "SBGR";
  r.destino = "SBRJ";
  r.matricula = "PR-RZA";
  r.tipo = "A20N";
  r.inicio = MARCO;
  r.situacao = diario::ENVIADO;
  r.minutos = 75;
  r.toque_fpm = 185;
  r.status = "aprovado";
  r.nota = 95;
  for (auto& [k, v] : extra.items()) {
    if (k == "numero") r.numero = v.get<std::string>();
    if (k == "matricula") r.matricula = v.get<std::string>();
    if (k == "tipo") r.tipo = v.get<std::string>();
    if (k == "situacao") r.situacao = v.get<std::string>();
    if (k == "status") r.status = v.get<std::string>();
    // Kept as JSON rather than converted, so null (no grade), 40 and 87.5 all pass through as they
    // are.
    if (k == "nota") r.nota = v;
    // Null has to be tested before get<long long>(), which throws on it. It becomes an empty
    // optional, meaning that the time is not known; "toque" follows the same rule.
    if (k == "minutos") r.minutos = v.is_null() ? std::nullopt : std::optional(v.get<long long>());
    if (k == "toque") r.toque_fpm = v.is_null() ? std::nullopt : std::optional(v.get<long long>());
    if (k == "inicio") r.inicio = v.get<double>();
  }
  return r;
}

// Flattens the cells into a map, so that a case can replace a few expected values by name and a
// failed comparison prints all the cells at once.
std::map<std::string, std::string> celulas(const CelulasDiario& c) {
  return {{"data", c.data},   {"voo", c.voo},     {"trecho", c.trecho}, {"aviao", c.aviao},
          {"tempo", c.tempo}, {"pouso", c.pouso}, {"nota", c.nota},     {"situacao", c.situacao}};
}

TEST(CelulasDoDiario, CadaCampoComoOPilotoVe) {
  // The cells of the unchanged resumo(): 75 minutes become "1h15", and the touchdown rate, held as
  // the positive 185, is shown as a descent, "-185 fpm", with its rating after it.
  const std::map<std::string, std::string> padrao = {{"data", "07/03/2025"},
                                                     {"voo", "RZV1234"},
                                                     {"trecho", "SBGR → SBRJ"},
                                                     {"aviao", "PR-RZA Airbus A320neo"},
                                                     {"tempo", "1h15"},
                                                     {"pouso", "-185 fpm · Suave"},
                                                     {"nota", "95"},
                                                     {"situacao", "Aprovado"}};
  // `extra` alters the input, `muda` holds the cells that then differ from `padrao`, and
  // `etiqueta` is the tag expected for the row; an empty one means no tag.
  struct Caso {
    const char* nome;
    Json extra;
    std::map<std::string, std::string> muda;
    std::string etiqueta;
  };
  // The last cases pin the edges. 1735689599.5 is half a second before 2025 begins in UTC, so
  // rounding up or using a local time east of UTC would show 01/01/2025. 1501 minutes are 25 × 60
  // + 1, so the hours run past 24 instead of wrapping. Cancelled and unsent flights share the tag
  // "fechado", while a flight in progress and a sent one without an answer have none.
  const std::vector<Caso> casos = {
      {"aprovado", Json::object(), {}, "aprovado"},
      {"em análise", {{"status", "pendente"}}, {{"situacao", "Em análise"}}, "pendente"},
      {"reprovado com pouso duro",
       {{"status", "reprovado"}, {"nota", 40}, {"toque", 724}},
       {{"situacao", "Reprovado"}, {"nota", "40"}, {"pouso", "-724 fpm · Muito duro"}},
       "reprovado"},
      {"enviado sem resposta",
       {{"status", ""}, {"nota", nullptr}},
       {{"situacao", "Enviado"}, {"nota", "—"}},
       ""},
      {"cancelado no ar",
       {{"situacao", "cancelado"},
        {"status", ""},
        {"nota", nullptr},
        {"minutos", nullptr},
        {"toque", nullptr}},
       {{"situacao", "Cancelado"}, {"nota", "—"}, {"tempo", "—"}, {"pouso", "—"}},
       "fechado"},
      {"fechado sem enviar",
       {{"situacao", "não enviado"}, {"status", ""}, {"nota", nullptr}, {"minutos", nullptr}},
       {{"situacao", "Não enviado"}, {"nota", "—"}, {"tempo", "—"}},
       "fechado"},
      {"em andamento",
       {{"situacao", "em andamento"}, {"status", ""}, {"nota", nullptr}, {"minutos", nullptr}},
       {{"situacao", "Em andamento"}, {"nota", "—"}, {"tempo", "—"}},
       ""},
      {"manteiga", {{"toque", 64}}, {{"pouso", "-64 fpm · Manteiga!"}}, "aprovado"},
      {"nota fracionária", {{"nota", 87.5}}, {{"nota", "87.5"}}, "aprovado"},
      {"tipo que a janela não nomeia", {{"tipo", "E195"}}, {{"aviao", "PR-RZA E195"}}, "aprovado"},
      {"sem matrícula", {{"matricula", ""}}, {{"aviao", "Airbus A320neo"}}, "aprovado"},
      {"sem matrícula nem tipo", {{"matricula", ""}, {"tipo", ""}}, {{"aviao", "—"}}, "aprovado"},
      {"sem número", {{"numero", ""}}, {{"voo", "—"}}, "aprovado"},
      {"dia e ano em UTC", {{"inicio", 1735689599.5}}, {{"data", "31/12/2024"}}, "aprovado"},
      {"minutos além de um dia", {{"minutos", 1501}}, {{"tempo", "25h01"}}, "aprovado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh copy for each case, so the changes of one do not leak into the next.
    auto esperado = padrao;
    for (const auto& [k, v] : c.muda) esperado[k] = v;
    const auto r = resumo(c.extra);
    EXPECT_EQ(celulas(celulas_diario(r)), esperado);
    EXPECT_EQ(etiqueta_diario(r), c.etiqueta);
  }
}

// The filter is split at spaces, and each word must be found somewhere in the row, in whichever
// cell. "rzv1234 SBRJ" passes with its words in two cells, while "SBGR SBPA" fails because SBPA is
// in none. A word may be part of a cell: "07/03" matches the date, but "reprovado" is not
// contained in "Aprovado". A blank filter lets the row through.
TEST(FiltroDoDiario, PalavrasEmQualquerCelulaSemCaixa) {
  const CelulasDiario c = celulas_diario(resumo());
  struct Caso {
    const char* filtro;
    bool passa;
  } casos[] = {
      {"", true},           {"   ", true},        {"sbgr", true},  {"rzv1234 SBRJ", true},
      {"aprovado", true},   {"suave", true},      {"07/03", true}, {"a320", true},
      {"SBGR SBPA", false}, {"reprovado", false}, {"ZAV", false},  {"→ sbrj", true},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.filtro);
    EXPECT_EQ(passa_filtro(c, QString::fromUtf8(k.filtro)), k.passa);
  }
}

// One reading at a place, on the ground or not, in a phase.
diario::Leitura leitura(double lat, double lon, bool no_chao, const char* fase) {
  diario::Leitura l;
  l.a.lat = lat;
  l.a.lon = lon;
  l.a.no_chao = no_chao;
  // A reading holds its phase as an index, so the name has to be one that indice_fase() knows.
  l.fase = diario::indice_fase(fase);
  return l;
}

// Airport positions come from the list when it has them. Otherwise the first reading stands in for
// the origin, and the last one for the destination if it is on the ground.
TEST(AeroportosDoMapa, OrigemEDestinoSempreMarcados) {
  diario::VooDiario pousou;
  pousou.resumo = resumo();
  // The last two readings are both on the ground and differ in longitude, -43.17 and -43.16, so
  // the expected -43.16 shows that the final reading is used and not the touchdown.
  pousou.leituras = {
      leitura(-23.43, -46.47, true, "Táxi"), leitura(-23.0, -45.0, false, "Cruzeiro"),
      leitura(-22.9, -43.2, false, "Aproximação"), leitura(-22.91, -43.17, true, "Pouso"),
      leitura(-22.91, -43.16, true, "Pouso")};
  // Cut after the cruise reading: the last position is in the air, so it must not be taken for the
  // destination.
  diario::VooDiario no_ar = pousou;
  no_ar.leituras.resize(2);
  diario::VooDiario sem_leituras = pousou;
  sem_leituras.leituras.clear();

  const voo::Aeroportos lista = {
      {"SBGR", {-23.4356, -46.4731}}, {"SBRJ", {-22.9105, -43.1631}}, {"SBPA", {-29.99, -51.17}}};
  struct Caso {
    const char* nome;
    // Points at the flights declared above, which have to outlive the table of cases.
    const diario::VooDiario* v;
    voo::Aeroportos lista;
    std::map<std::string, std::pair<double, double>> esperado;
  };
  // With the full list, SBPA is expected too although the flight does not touch it: the result
  // holds the list's other airports as well. With a list that has just the origin, the two sources
  // mix, the origin from the list and the destination from the last reading.
  const std::vector<Caso> casos = {
      {"lista do site",
       &pousou,
       lista,
       {{"SBGR", {-23.4356, -46.4731}},
        {"SBRJ", {-22.9105, -43.1631}},
        {"SBPA", {-29.99, -51.17}}}},
      {"sem lista: primeira e última leitura",
       &pousou,
       {},
       {{"SBGR", {-23.43, -46.47}}, {"SBRJ", {-22.91, -43.16}}}},
      {"sem lista e sem pouso: só a origem", &no_ar, {}, {{"SBGR", {-23.43, -46.47}}}},
      {"sem lista nem leituras", &sem_leituras, {}, {}},
      {"lista só com a origem",
       &pousou,
       {{"SBGR", {-23.4356, -46.4731}}},
       {{"SBGR", {-23.4356, -46.4731}}, {"SBRJ", {-22.91, -43.16}}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::map<std::string, std::pair<double, double>> achado;
    for (const auto& a : aeroportos_mapa(*c.v, c.lista)) {
      // Checked before storing, because the map would silently merge an airport returned twice.
      EXPECT_FALSE(achado.count(a.icao)) << a.icao << " twice";
      achado[a.icao] = {a.lat, a.lon};
    }
    EXPECT_EQ(achado, c.esperado);
  }
}

// First a complete flight, then the same one with its optional parts taken away, to show that each
// missing part leaves the text together with its separator.
TEST(TextosDoVooDoDiario, ResumoDetalheENomeDoArquivo) {
  diario::VooDiario v;
  v.resumo = resumo();
  // "TESTE" is worded as "voo de teste", whereas another simulator's name, such as "MSFS" below,
  // appears as it is.
  v.resumo.sim = "TESTE";
  v.resumo.leituras = 3120;
  // The distance is rounded to whole miles: 199.6 gives "200 nm".
  v.relatorio = {{"distancia_nm", 199.6}, {"minutos_voo", 75}};
  // The last value is the points lost: 5 is written as "(-5)" after the text, and the 0 of the
  // next event adds nothing. The event lines show hour and minute and drop the seconds.
  rastreio::Evento alerta{"2025-03-07 22:02:10", "alerta", "Luz de pouso apagada", 5};
  rastreio::Evento fase{"2025-03-07 21:41:00", "fase", "Decolagem", 0};
  v.eventos = {{0, 10, fase}, {1, 1200, alerta}};
  const auto t = textos_voo_diario(v);
  EXPECT_EQ(t.titulo, "Diário: RZV1234 SBGR → SBRJ");
  EXPECT_EQ(t.manchete, "RZV1234  SBGR → SBRJ");
  EXPECT_EQ(t.resumo, "Aprovado · nota 95 · 1h15 · 200 nm · pouso -185 fpm (Suave)");
  EXPECT_EQ(t.detalhe, "07/03/2025 21:30Z · PR-RZA Airbus A320neo · voo de teste · 3.120 leituras");
  ASSERT_EQ(t.linhas.size(), 2u);
  EXPECT_EQ(t.linhas[0].texto, "21:41Z  Decolagem");
  EXPECT_FALSE(t.linhas[0].alerta);
  EXPECT_EQ(t.linhas[1].texto, "22:02Z  Luz de pouso apagada  (-5)");
  EXPECT_TRUE(t.linhas[1].alerta);

  // The status is still "aprovado" here, so the expected "Cancelado" also shows that the situation
  // takes precedence over the site's answer.
  v.resumo.situacao = diario::CANCELADO;
  v.resumo.nota = nullptr;
  v.resumo.minutos.reset();
  v.resumo.toque_fpm.reset();
  v.resumo.retomadas = 2;
  v.resumo.sim = "MSFS";
  // The distance comes from the report, so without one the summary has no "nm" part.
  v.relatorio = nullptr;
  const auto c = textos_voo_diario(v);
  EXPECT_EQ(c.resumo, "Cancelado");
  EXPECT_EQ(c.detalhe,
            "07/03/2025 21:30Z · PR-RZA Airbus A320neo · MSFS · 3.120 leituras · retomado 2 vezes");

  EXPECT_EQ(nome_exportacao(v.resumo, diario::Formato::kml), "RZV1234-SBGR-SBRJ-2025-03-07.kml");
  // Characters that cannot stand in a file name on common systems become "_", one for one:
  // "RZ/12:3" gives "RZ_12_3". An empty number, tested next, is replaced by "voo", so the name
  // does not begin with a dash.
  v.resumo.numero = "RZ/12:3";
  EXPECT_EQ(nome_exportacao(v.resumo, diario::Formato::replay),
            "RZ_12_3-SBGR-SBRJ-2025-03-07.replay");
  v.resumo.numero.clear();
  EXPECT_EQ(nome_exportacao(v.resumo, diario::Formato::csv), "voo-SBGR-SBRJ-2025-03-07.csv");
}

// The default test flight, flown once through the worker into a logbook of its
// own and answered "aprovado" with 95; each test gets a copy.
const fs::path& diario_voado() {
  // Static, so the folder lasts until the process ends and is then removed. It is declared before
  // `arq`, whose initialiser writes into it.
  static QTemporaryDir pasta;
  // The initialiser runs on the first call and no more. The flight is flown once per process, and
  // later calls return the same path, which the tests must treat as read-only and copy.
  static const fs::path arq = [] {
    const fs::path a = fs::path(pasta.path().toStdU16String()) / "voado.sqlite";
    {
      // The inner block drops the logbook and the flight's objects before the path is handed out.
      // The tests copy the .sqlite file alone, so nothing may still be waiting to reach it.
      auto d = std::make_shared<diario::Diario>(a);
      RelogioVirtual relogio;
      const auto v = diario::teste::voar_teste(d, relogio);
      // The answer is filed under the key that the worker gave this flight, so it can be recorded
      // only after the flight has been flown.
      d->resposta(v.w->chave_diario, {{"status", "aprovado"}, {"nota", 95}});
      d->sincronizar();
    }
    return a;
  }();
  return arq;
}

// The window tests share one logbook file in the configuration folder: gravar() or a copy of the
// flown flight fills it, and the page reads it. Tests that need flights at the start write them
// before abrir(), and so must create the folder themselves; the others write behind the open page
// and then make it read again.
class Diario : public Janela {
 protected:
  PaginaDiario& pg() { return *app->pagina_diario(); }
  Tabela* tab() { return pg().tabela(); }
  fs::path arquivo() const { return pasta_cfg() / "diario.sqlite"; }

  // Writes through a store handle of its own, apart from the one the program has, which lets a
  // test change the logbook while the page is open. The handle goes away on return.
  void gravar(const std::vector<VooFicticio>& voos) {
    auto b = diario::BancoDiario::abrir(arquivo(), [](const std::string&) {});
    for (const auto& v : voos) {
      voo::InicioDiario i;
      // The pair of site address and flight id. The address is a label here; nothing connects to
      // it.
      i.chave = {"http://site", std::to_string(v.voo_id)};
      i.info = v.info;
      i.sim = "MSFS";
      i.piloto = "ZIV001";
      i.tipo = v.tipo;
      i.agora = v.inicio;
      b->comecar();
      // Comes first because it returns the id under which the report, the answer and the situation
      // are stored.
      const auto g = b->iniciar_voo(i);
      if (!v.relatorio.is_null()) b->gravar_relatorio(g.id, v.relatorio, v.inicio + 4000);
      if (!v.resposta.is_null()) b->gravar_resposta(g.id, v.resposta);
      // Written last, so a situation given by the test has the final word over what the earlier
      // steps left.
      if (v.situacao) b->gravar_situacao(g.id, v.situacao);
      b->confirmar();
    }
  }

  // The "voo_id" is a constant here; flights are told apart by VooFicticio::voo_id.
  static Json info(const char* numero, const char* o, const char* d, const char* mat) {
    return {{"voo_id", 1}, {"numero", numero}, {"origem", o}, {"destino", d}, {"matricula", mat}};
  }

  // Three flights written out of date order: a graded one, a cancelled one and
  // the newest, never sent.
  void tres_voos() {
    // The dates are 7 March, 10 March (three days later) and 26 February (nine days earlier). The
    // list should therefore show flights 12, 11 and 13, an order that matches neither the writing
    // nor the ids.
    gravar({{11,
             info("RZV1204", "SBGR", "SBRJ", "PR-RZA"),
             MARCO,
             "A20N",
             {{"minutos_voo", 72}, {"taxa_pouso_fpm", 182}},
             {{"status", "aprovado"}, {"nota", 100}}},
            {12, info("RZV3310", "SBCF", "SBBR", "PR-RZT"), MARCO + 3 * 86400, "AT76", nullptr,
             nullptr, diario::CANCELADO},
            {13,
             info("RZV0907", "SBPA", "SBRF", "PR-RZM"),
             MARCO - 9 * 86400,
             "B38M",
             {{"minutos_voo", 221}, {"taxa_pouso_fpm", 512}},
             {{"status", "pendente"}, {"nota", 65}}}});
  }

  // Signed out, through the login screen's link, as the pilot gets there.
  void abrir_pagina() {
    // The page is reached by two ways: the link if the login screen is up, direct navigation if
    // the main screen is already there.
    if (app->tela() == "login")
      QTest::mouseClick(app->tela_login()->link_diario(), Qt::LeftButton);
    else
      app->ir("diario");
    EXPECT_EQ(app->tela(), "principal");
    EXPECT_EQ(app->pagina_atual(), "diario");
    // An empty logbook also ends up with one row, the placeholder ID_DIARIO_VAZIO, so a row count
    // above zero marks the end of the first reading with or without flights.
    ESPERAR_QUE(tab()->linhas() > 0, 10000);
    esperar_tarefas();
  }

  // The flight windows are children of the main one, so this finds those that are open; a closed
  // window deletes itself and drops out of the list.
  QList<JanelaDiario*> janelas() { return app->findChildren<JanelaDiario*>(); }

  // Sends the events of a real double click to the viewport, since visualItemRect() gives its
  // position in viewport coordinates. `linha` has to be an existing row.
  void dois_cliques(int linha) {
    const QPoint p = tab()->visualItemRect(tab()->topLevelItem(linha)).center();
    QTest::mouseClick(tab()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tab()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(tab()->viewport(), Qt::LeftButton, {}, p);
  }

  // The flown flight, opened in its window with the session knowing four airports.
  JanelaDiario* abrir_voado() {
    std::filesystem::create_directories(pasta_cfg());
    // Must come before abrir(), while there is no logbook in the folder yet: copy_file() throws if
    // the target exists.
    std::filesystem::copy_file(diario_voado(), arquivo());
    abrir();
    // Porto Alegre lies far south of the route and São José dos Campos near it, so the map test
    // can check both an airport left out of the view and one in it that is not part of the flight.
    app->sessao().acrescentar_aeroportos({{"SBGR", -23.4356, -46.4731, "Guarulhos", {}},
                                          {"SBRJ", -22.8099, -43.2505, "Rio de Janeiro", {}},
                                          {"SBSJ", -23.2292, -45.8615, "São José dos Campos", {}},
                                          {"SBPA", -29.9944, -51.1714, "Porto Alegre", {}}});
    abrir_pagina();
    EXPECT_EQ(tab()->linhas(), 1);
    dois_cliques(0);
    // The window does not have to appear within the double click itself, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return janelas().size() == 1; }, 10000));
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value.
    // This test keeps the index below off an empty list; callers assert on the pointer.
    if (janelas().size() != 1) return nullptr;
    JanelaDiario* j = janelas()[0];
    // The window has to be on screen before the tests examine what it has painted.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(j));
    return j;
  }
};

TEST_F(Diario, ListaDoMaisNovoAoMaisAntigoSemConta) {
  std::filesystem::create_directories(pasta_cfg());
  tres_voos();
  abrir();
  ASSERT_FALSE(app->sessao().site()) << "signed out";
  abrir_pagina();
  ASSERT_EQ(tab()->linhas(), 3);
  QStringList titulos;
  for (int c = 0; c < tab()->columnCount(); ++c) titulos << tab()->headerItem()->text(c);
  EXPECT_EQ(titulos, QStringList({"Data (UTC)", "Voo", "Trecho", "Aeronave", "Tempo", "Pouso",
                                  "Nota", "Situação"}));
  // Values as gravar() stored them, now read back by the page: 72 minutes give "1h12", 221 give
  // "3h41" (3 × 60 + 41), and rates of 182 and 512 are rated "Suave" and "Duro". The cancelled
  // flight has no report, hence its dashes.
  const std::vector<QStringList> linhas = {
      {"10/03/2025", "RZV3310", "SBCF → SBBR", "PR-RZT ATR 72-600", "—", "—", "—", "Cancelado"},
      {"07/03/2025", "RZV1204", "SBGR → SBRJ", "PR-RZA Airbus A320neo", "1h12", "-182 fpm · Suave",
       "100", "Aprovado"},
      {"26/02/2025", "RZV0907", "SBPA → SBRF", "PR-RZM Boeing 737 MAX 8", "3h41", "-512 fpm · Duro",
       "65", "Em análise"},
  };
  const std::vector<QStringList> tags = {{"fechado"}, {"aprovado"}, {"pendente"}};
  // The column keys in the order of the titles above; the index `c` ties them to the expected
  // texts, so all three lists must change together. The last column's key is "status", although
  // its title is "Situação".
  const char* chaves[] = {"data", "voo", "trecho", "aviao", "tempo", "pouso", "nota", "status"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(tab()->celula(i, chaves[c]), linhas[static_cast<std::size_t>(i)][c]) << chaves[c];
    EXPECT_EQ(tab()->tags(i), tags[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(pg().aviso()->text(), "3 voos no diário");
  EXPECT_EQ(cor_de(pg().aviso()), SUAVE);
  EXPECT_FALSE(pg().bt_abrir()->habilitado()) << "nothing selected";
  // Selected by id, as the table expects, not by row number.
  tab()->selecionar(tab()->id(1));
  EXPECT_TRUE(pg().bt_abrir()->habilitado());
  EXPECT_TRUE(site.pedidos().empty()) << "the logbook needs no site";
}

// Signed out: the login screen leads to the logbook, and the main screen
// offers the way back instead of a pilot's name.
TEST_F(Diario, SemContaOLoginLevaAoDiarioEVolta) {
  std::filesystem::create_directories(pasta_cfg());
  tres_voos();
  abrir();
  ASSERT_EQ(app->tela(), "login");
  EXPECT_EQ(app->tela_login()->link_diario()->text(), "Ver o diário de bordo");
  abrir_pagina();
  EXPECT_EQ(tab()->linhas(), 3);
  EXPECT_EQ(app->rotulo_titulo()->text(), "Diário");
  EXPECT_TRUE(app->link_entrar()->isVisible());
  EXPECT_EQ(app->link_entrar()->text(), "Entrar na conta");
  EXPECT_EQ(app->rotulo_piloto()->text(), "");
  // The way back is followed as well: the link leads to the login screen, still without a request
  // to the site.
  QTest::mouseClick(app->link_entrar(), Qt::LeftButton);
  EXPECT_EQ(app->tela(), "login");
  EXPECT_TRUE(site.pedidos().empty());
}

// The counterpart of the signed-out case: with a pilot connected, the name takes the place of the
// link.
TEST_F(Diario, ComContaNaoHaLinkDeEntrar) {
  conectado(perfil());
  app->ir("diario");
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_FALSE(app->link_entrar()->isVisible());
  EXPECT_EQ(app->rotulo_piloto()->text(), "Ana Duarte  ·  ZIV001  ·  Primeira Oficial");
}

TEST_F(Diario, FiltroEscondeEMostraLinhas) {
  std::filesystem::create_directories(pasta_cfg());
  tres_voos();
  abrir();
  abrir_pagina();
  // The id of the newest flight, RZV3310. Rows move as the filter changes, so the id and not the
  // row number is what can be compared later.
  const QString primeiro = tab()->id(0);
  struct Caso {
    const char* filtro;
    std::vector<std::string> voos;
    QString aviso;
  };
  // "2025 duro" needs both words: all three flights are of 2025, but just RZV0907 landed "Duro".
  // "/03/" picks the two March dates. When nothing is filtered out, the notice returns to the
  // plain total instead of "3 de 3 voos".
  const std::vector<Caso> casos = {
      {"sbgr", {"RZV1204"}, "1 de 3 voos"},
      {"rzv", {"RZV3310", "RZV1204", "RZV0907"}, "3 voos no diário"},
      {"2025 duro", {"RZV0907"}, "1 de 3 voos"},
      {"cancelado", {"RZV3310"}, "1 de 3 voos"},
      {"/03/", {"RZV3310", "RZV1204"}, "2 de 3 voos"},
      {"SBKP", {}, "0 de 3 voos"},
      {"", {"RZV3310", "RZV1204", "RZV0907"}, "3 voos no diário"},
  };
  tab()->selecionar(primeiro);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filtro);
    pg().filtro()->clear();
    // Typed key by key, so the page also goes through the partial words, as it does with a pilot
    // at the keyboard.
    QTest::keyClicks(pg().filtro(), QString::fromUtf8(c.filtro));
    std::vector<std::string> voos;
    // The row that says that nothing matched is a table row too, so it is left out of the flights.
    for (int i = 0; i < tab()->linhas(); ++i)
      if (tab()->id(i) != ID_DIARIO_VAZIO) voos.push_back(tab()->celula(i, "voo").toStdString());
    EXPECT_EQ(voos, c.voos);
    EXPECT_EQ(pg().aviso()->text(), c.aviso);
    if (c.voos.empty()) {
      ASSERT_EQ(tab()->linhas(), 1);
      // The text names the filter; "SBKP" can be fixed here because it is the one case without
      // flights.
      EXPECT_EQ(tab()->celula(0, "trecho"), "Nenhum voo com “SBKP”.");
      EXPECT_FALSE(pg().bt_abrir()->habilitado());
    }
  }
  // A filter that keeps the selected row keeps it selected.
  pg().filtro()->clear();
  // Selected again, because the cases above passed through filters that hide this flight.
  tab()->selecionar(primeiro);
  QTest::keyClicks(pg().filtro(), "canc");
  ASSERT_EQ(tab()->linhas(), 1);
  EXPECT_EQ(tab()->selecionado(), primeiro);
  EXPECT_TRUE(pg().bt_abrir()->habilitado());
}

TEST_F(Diario, DiarioVazio) {
  abrir();
  abrir_pagina();
  ASSERT_EQ(tab()->linhas(), 1);
  EXPECT_EQ(tab()->id(0), ID_DIARIO_VAZIO);
  EXPECT_EQ(tab()->celula(0, "trecho"),
            "Nenhum voo no diário ainda: cada voo feito neste computador fica aqui.");
  // The placeholder can be clicked like any row, but has no flight behind it: neither the double
  // click nor the button may open a window or show a box. Waiting for the tasks gives a wrongly
  // started opening time to show itself.
  dois_cliques(0);
  QTest::mouseClick(pg().bt_abrir(), Qt::LeftButton);
  esperar_tarefas();
  EXPECT_TRUE(janelas().empty());
  EXPECT_TRUE(dialogos->caixas.empty());
}

// The file under the page is not a logbook any more: the page says so in red and
// keeps working; a sound file brings the rows back.
TEST_F(Diario, ArquivoDanificadoDizOQueHouve) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not let a file the logbook's writer holds open be replaced";
#endif
  abrir();
  abrir_pagina();
  {
    // Written beside the logbook and then renamed over it, so the path changes to the junk in one
    // step. On POSIX the program's open handle stays with the old file.
    const fs::path lixo = pasta_cfg() / "lixo";
    std::ofstream(lixo, std::ios::binary) << std::string(4096, '\x5a');
    fs::rename(lixo, arquivo());
    // SQLite's side files belong to the replaced database; left there, they could be taken as
    // belonging to the new file. concat() joins the suffix to the name without a separator.
    for (const char* s : {"-wal", "-shm"}) fs::remove(fs::path(arquivo()).concat(s));
  }
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  // Waits on the fixed start of the message; the end, with the reason, is checked once the tasks
  // have settled.
  ESPERAR_QUE(pg().aviso()->text().startsWith("Não consegui ler o diário de bordo: "), 10000);
  esperar_tarefas();
  EXPECT_TRUE(pg().aviso()->text().endsWith("não é um diário do Darevuze"))
      << pg().aviso()->text().toStdString();
  EXPECT_EQ(cor_de(pg().aviso()), VERMELHO);
  ASSERT_EQ(tab()->linhas(), 1);
  EXPECT_EQ(tab()->celula(0, "trecho"), "O diário de bordo não pôde ser lido.");
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());
  EXPECT_TRUE(dialogos->caixas.empty()) << "the page says it; no box each time it is shown";
  int linhas_erro = 0;
  for (const auto& l : linhas_log())
    linhas_erro += l.rfind("Erro: não consegui ler o diário de bordo: ", 0) == 0;
  EXPECT_EQ(linhas_erro, 1);
  // Leaves the page and comes back while the file is still damaged, then counts again from zero
  // over the whole log: the total must still be 1.
  app->ir("inicio");
  app->ir("diario");
  esperar_tarefas();
  linhas_erro = 0;
  for (const auto& l : linhas_log())
    linhas_erro += l.rfind("Erro: não consegui ler o diário de bordo: ", 0) == 0;
  EXPECT_EQ(linhas_erro, 1) << "the same error is logged once";

  // The junk must go first, so that gravar() starts a new logbook at that path.
  fs::remove(arquivo());
  tres_voos();
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  ESPERAR_IGUAL(tab()->linhas(), 3, 10000);
  EXPECT_EQ(pg().aviso()->text(), "3 voos no diário");
  EXPECT_EQ(cor_de(pg().aviso()), SUAVE);
}

TEST_F(Diario, FimDeVooAtualizaALista) {
  abrir();
  abrir_pagina();
  // The row count is already 1 here because of the placeholder, so the wait below has to ask for
  // exactly 3 rows.
  ASSERT_EQ(tab()->id(0), ID_DIARIO_VAZIO);
  tres_voos();
  // The lifecycle's end of a flight, as after a send or a cancel.
  app->controle()._fim_voo();
  ESPERAR_IGUAL(tab()->linhas(), 3, 10000);
  EXPECT_EQ(tab()->celula(0, "voo"), "RZV3310");
}

TEST_F(Diario, VooAbertoComMapaPerfilEPouso) {
  JanelaDiario* j = abrir_voado();
  ASSERT_TRUE(j);
  // A reference into the window's own data, valid while the window is open.
  const diario::VooDiario& v = j->voo();
  EXPECT_TRUE(j->isWindow());
  // The main window owns it although it is a window of its own, and closing it destroys it, so no
  // pointer to it may be used after a close.
  EXPECT_EQ(j->parentWidget(), app.get());
  EXPECT_TRUE(j->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(j->windowTitle(), "Diário: RZV1234 SBGR → SBRJ");
  EXPECT_TRUE(j->resumo()->text().startsWith("Aprovado · nota 95 · "))
      << j->resumo()->text().toStdString();
  EXPECT_TRUE(j->resumo()->text().endsWith(" · pouso -185 fpm (Suave)"))
      << j->resumo()->text().toStdString();
  // The list and the window must tell the same landing.
  EXPECT_EQ(tab()->celula(0, "pouso"), "-185 fpm · Suave");

  // The map: fitted to the track, the coastline drawn (land and sea of their
  // own colours where they are), the airports within the view marked.
  ASSERT_TRUE(j->mapa());
  // Lets pending layout and paint events run, so the picture and the drawing below are of the same
  // size.
  QCoreApplication::processEvents();
  const QImage img = j->mapa()->grab().toImage();
  // The points of the drawing are used as pixel positions in the picture, which holds only if both
  // have the same size.
  ASSERT_EQ(img.size(), j->mapa()->size());
  const diario::DesenhoMapa d = j->desenho_mapa();
  // The limits start inverted, so the first point sets both. With no points at all, the width
  // check below fails instead of passing by chance.
  double x0 = 1e9, x1 = -1e9;
  for (const auto& t : d.tracos)
    for (const QPointF& p : t.pontos) {
      EXPECT_TRUE(QRectF(img.rect()).contains(p)) << p.x() << "," << p.y();
      x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
    }
  EXPECT_GT(x1 - x0, img.width() * 0.6) << "the track fills the view";
  struct Ponto {
    const char* nome;
    double lat, lon;
    const char* cor;
  } pontos[] = {
      {"mar ao sul de Paraty", -23.6, -44.5, diario::COR_MAR},
      {"Vale do Paraíba", -22.7, -45.5, diario::COR_TERRA},
      {"mar em frente a Ubatuba", -23.75, -45.2, diario::COR_MAR},
      {"serra a oeste do Rio", -22.5, -43.9, diario::COR_TERRA},
  };
  for (const auto& p : pontos) {
    SCOPED_TRACE(p.nome);
    const QPoint px = d.tela(p.lat, p.lon).toPoint();
    ASSERT_TRUE(img.rect().contains(px));
    EXPECT_EQ(img.pixelColor(px), QColor(p.cor));
  }
  QStringList marcas;
  // The star marks the airports of the flight itself. Sorting makes the comparison independent of
  // the order in which they are drawn.
  for (const auto& m : d.marcas) marcas << m.icao + (m.do_voo ? "*" : "");
  marcas.sort();
  EXPECT_EQ(marcas, (QStringList{"SBGR*", "SBRJ*", "SBSJ"})) << "Porto Alegre is outside the view";

  // The profile and the landing chart are drawn: the cruise line and the
  // vertical speed in their colours.
  ASSERT_TRUE(j->perfil());
  ASSERT_TRUE(j->pouso());
  EXPECT_EQ(j->sem_pouso(), nullptr);
  // Counts exact matches of the colour. Smoothed edges blend with the background and do not count,
  // which is why the checks below ask for more than 50 pixels and not for a set number.
  auto contar = [](const QImage& im, const QColor& cor) {
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) n += im.pixelColor(x, y) == cor;
    return n;
  };
  EXPECT_GE(j->perfil()->width(), 520);
  EXPECT_GT(contar(j->pouso()->grab().toImage(), QColor(VINHO)), 50);
  EXPECT_GT(contar(j->perfil()->grab().toImage(), QColor(VINHO)), 50);

  // The events, one line each, as the detail window of "Meus voos" writes them.
  const QStringList linhas = j->ocorrencias()->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), static_cast<qsizetype>(v.eventos.size()));
  ASSERT_FALSE(v.eventos.empty());
  const auto& e0 = v.eventos.front().e;
  // The time is text of the form "2025-03-07 21:41:00", so the five characters from position 11
  // are the hour and minute, "21:41".
  EXPECT_EQ(linhas[0], QString::fromStdString(e0.t.substr(11, 5) + "Z  " + e0.texto));
  EXPECT_TRUE(j->ocorrencias()->isReadOnly());
}

TEST_F(Diario, VooSemLeiturasNemPouso) {
  std::filesystem::create_directories(pasta_cfg());
  // gravar() stores no readings, and this flight has no report either, so the window has nothing
  // to draw. The three charts are then absent, not empty, and a sentence stands in for the
  // landing.
  gravar({{21, info("RZV5021", "SBSP", "SBKP", "PR-RZC"), MARCO, "C408", nullptr, nullptr,
           diario::CANCELADO}});
  abrir();
  abrir_pagina();
  tab()->selecionar(tab()->id(0));
  // Opens with the button; the other way in, the double click, is covered by abrir_voado().
  QTest::mouseClick(pg().bt_abrir(), Qt::LeftButton);
  ESPERAR_IGUAL(janelas().size(), 1, 10000);
  JanelaDiario* j = janelas()[0];
  EXPECT_EQ(j->mapa(), nullptr);
  EXPECT_EQ(j->perfil(), nullptr);
  EXPECT_EQ(j->pouso(), nullptr);
  ASSERT_TRUE(j->sem_pouso());
  EXPECT_EQ(j->sem_pouso()->text(), "O rastreador não registrou um pouso neste voo.");
  EXPECT_EQ(j->resumo()->text(), "Cancelado");
  EXPECT_EQ(j->ocorrencias()->toPlainText(), "");
}

// Each format through the save dialog: the file chosen holds the flight's
// export whole; giving up writes nothing.
TEST_F(Diario, ExportarPeloDialogoGravaOArquivo) {
  JanelaDiario* j = abrir_voado();
  ASSERT_TRUE(j);
  // The accents in the folder name take the export through a path that is not plain ASCII.
  const fs::path saida = fs::path(pasta.path().toStdU16String()) / "exportações";
  fs::create_directories(saida);
  struct Caso {
    diario::Formato f;
    const char* escolhido;  // what the pilot typed
    const char* gravado;
    const char* titulo;
    const char* nome;  // in the boxes
  } casos[] = {
      {diario::Formato::gpx, "voo.gpx", "voo.gpx", "Exportar o voo em GPX", "GPX"},
      {diario::Formato::kml, "voo.kml", "voo.kml", "Exportar o voo em KML", "KML"},
      {diario::Formato::csv, "planilha.csv", "planilha.csv", "Exportar o voo em CSV", "CSV"},
      {diario::Formato::replay, "disputa.replay", "disputa.replay", "Exportar o voo em replay",
       "replay"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gravado);
    // Both lists grow with each dialog, so they are emptied for the counts and indexes below to
    // hold in each case.
    dialogos->caixas.clear();
    dialogos->sugestoes.clear();
    // The answer that the test dialog gives when the program asks where to save.
    dialogos->arquivo = QString::fromStdU16String((saida / c.escolhido).u16string());
    const QString gravado =
        QDir::toNativeSeparators(QString::fromStdU16String((saida / c.gravado).u16string()));
    QTest::mouseClick(j->bt_exportar(c.f), Qt::LeftButton);
    // Two entries per export: the save dialog and then the box with the result. Waiting for the
    // second one also ensures that the file can be read.
    ESPERAR_IGUAL(dialogos->caixas.size(), 2u, 10000);
    EXPECT_EQ(dialogos->caixas[0].tipo, "arquivo");
    EXPECT_EQ(dialogos->caixas[0].texto, c.titulo);
    EXPECT_TRUE(dialogos->sugestoes[0].first.endsWith(
        QString::fromStdString(nome_exportacao(j->voo().resumo, c.f))));
    EXPECT_EQ(dialogos->caixas[1].tipo, "info");
    EXPECT_EQ(dialogos->caixas[1].texto,
              ("Voo exportado em " + QString(c.nome) + " para:\n" + gravado).toStdString());
    EXPECT_TRUE(j->bt_exportar(c.f)->habilitado());
    QFile f(gravado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte with the exporter's output for the same flight, so a file cut short
    // or with altered line ends fails.
    EXPECT_EQ(f.readAll().toStdString(), diario::exportar(j->voo(), c.f));
  }

  // The GPX reads back: a point per reading, times going forward.
  QFile gpx(QString::fromStdU16String((saida / "voo.gpx").u16string()));
  ASSERT_TRUE(gpx.open(QIODevice::ReadOnly));
  QXmlStreamReader x(&gpx);
  std::size_t pontos = 0;
  QString ultima;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"trkpt") ++pontos;
    // Times found before the first point are not part of the track and are skipped.
    if (x.isStartElement() && x.name() == u"time" && pontos > 0) {
      const QString t = x.readElementText();
      // A text comparison, which follows the order of time because the format runs from year to
      // second at fixed widths. It is strict: two points with the same time fail.
      EXPECT_GT(t, ultima);
      ultima = t;
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_EQ(pontos, j->voo().leituras.size());

  // The pilot gives up: no file, no box after the dialog.
  dialogos->caixas.clear();
  // An empty path is how the dialog says that the pilot gave up.
  dialogos->arquivo.clear();
  QTest::mouseClick(j->bt_exportar(diario::Formato::csv), Qt::LeftButton);
  // There is no second box to wait for, so the tasks are allowed to finish before checking that
  // none came.
  esperar_tarefas();
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "arquivo");
}

// The dialog's answer is the file written: the dialog puts the suffix on and
// asks about replacing what is there; a name it returns without one is no
// cue to replace the file that has it.
TEST_F(Diario, ExportarGravaOArquivoQueODialogoDeu) {
  JanelaDiario* j = abrir_voado();
  ASSERT_TRUE(j);
  const fs::path saida = fs::path(pasta.path().toStdU16String());
  // Known content, so that any write to this file would be noticed at the end.
  std::ofstream(saida / "voo.gpx") << "do piloto";
  dialogos->arquivo = QString::fromStdU16String((saida / "voo").u16string());
  QTest::mouseClick(j->bt_exportar(diario::Formato::gpx), Qt::LeftButton);
  ESPERAR_IGUAL(dialogos->caixas.size(), 2u, 10000);
  ASSERT_EQ(dialogos->sugestoes.size(), 1u);
  EXPECT_EQ(dialogos->sugestoes[0].second, "GPX (*.gpx)") << "the filter carries the suffix";
  EXPECT_TRUE(dialogos->sugestoes[0].first.endsWith(".gpx"));
  EXPECT_EQ(dialogos->caixas[1].tipo, "info");
  std::ifstream antigo(saida / "voo.gpx");
  // The existing file must be untouched, and the export must be in "voo", exactly as the dialog
  // returned it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(antigo), {}), "do piloto");
  std::ifstream novo(saida / "voo", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(novo), {}),
            diario::exportar(j->voo(), diario::Formato::gpx));
}

TEST_F(Diario, ExportarOndeNaoDaParaGravarDizPorque) {
  JanelaDiario* j = abrir_voado();
  ASSERT_TRUE(j);
  // A folder that is a file: nothing can be written under it.
  const fs::path arq = fs::path(pasta.path().toStdU16String()) / "um-arquivo";
  std::ofstream(arq) << "x";
  dialogos->arquivo = QString::fromStdU16String((arq / "voo.gpx").u16string());
  QTest::mouseClick(j->bt_exportar(diario::Formato::gpx), Qt::LeftButton);
  ESPERAR_IGUAL(dialogos->caixas.size(), 2u, 10000);
  EXPECT_EQ(dialogos->caixas[1].tipo, "erro");
  // The message is compared up to the blank line; what follows is the reason, whose wording can
  // depend on the system, so it only has to be there.
  const std::string esperado = "Não consegui exportar o voo em GPX para:\n" +
                               QDir::toNativeSeparators(dialogos->arquivo).toStdString() + "\n\n";
  EXPECT_EQ(dialogos->caixas[1].texto.substr(0, esperado.size()), esperado);
  EXPECT_GT(dialogos->caixas[1].texto.size(), esperado.size()) << "with the reason";
  // A failed export must leave the button usable, so that the pilot can try another place.
  EXPECT_TRUE(j->bt_exportar(diario::Formato::gpx)->habilitado());
  EXPECT_FALSE(fs::exists(arq / "voo.gpx"));
  // The failure must reach the log as well as the box; one matching line among all of them is
  // enough.
  bool no_registro = false;
  for (const auto& l : linhas_log())
    no_registro |= l.rfind("Erro: não consegui exportar o voo em GPX: ", 0) == 0;
  EXPECT_TRUE(no_registro);
}

}  // namespace
}  // namespace darevuze::ui::teste
