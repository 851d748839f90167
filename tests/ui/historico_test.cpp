/*
 * Checks the flight history from the site's JSON up to the windows the pilot sees. The first tests
 * pass replies through the site readers into celulas_historico and textos_detalhe and compare
 * plain text, with no window. The rest use the Historico fixture: set the site's replies, connect,
 * go to the page, click, then wait for the result. Replies must be set before the action that asks
 * for them, and a check that nothing was requested must first wait for pending work. The entrada
 * and detalhe builders give a complete reply that a test changes field by field.
 */
#include <QTextBlock>
#include <QTextCursor>
#include <map>
#include <set>

#include "apoio.h"
#include "ui/janela_detalhe.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"

namespace darevuze::ui::teste {
namespace {

// One filed flight as the site sends it; `sem` names fields to leave out.
Json entrada(Json id, Json extra = Json::object(), std::vector<std::string> sem = {}) {
  Json e = {{"id", id},
            {"data", "2025-03-07"},
            {"numero", "ZAV1204"},
            {"origem", "SBGR"},
            {"destino", "SBRJ"},
            {"matricula", "PR-ZVA"},
            {"icao_tipo", "A20N"},
            {"minutos_voo", 75},
            {"taxa_pouso_fpm", 182},
            {"nota", 100},
            {"status", "aprovado"}};
  // Overrides go in before the removals, so a field named in both ends up missing. Use `extra`
  // with nullptr for a field sent as null and `sem` for one not sent; the readers must cope with
  // both.
  for (auto& [k, v] : extra.items()) e[k] = v;
  for (const auto& k : sem) e.erase(k);
  return e;
}

// As a map, a case can list just the cells that change, and a failure prints the column's name
// beside its text.
std::map<std::string, std::string> celulas(const CelulasHistorico& c) {
  return {{"data", c.data},   {"voo", c.voo},     {"trecho", c.trecho}, {"aviao", c.aviao},
          {"tempo", c.tempo}, {"pouso", c.pouso}, {"nota", c.nota},     {"status", c.status}};
}

TEST(CelulasDoHistorico, CadaCampoComoOPilotoVe) {
  const std::map<std::string, std::string> padrao = {
      {"data", "07/03/2025"},    {"voo", "ZAV1204"},
      {"trecho", "SBGR → SBRJ"}, {"aviao", "PR-ZVA Airbus A320neo"},
      {"tempo", "1h15"},         {"pouso", "-182 fpm"},
      {"nota", "100"},           {"status", "Aprovado"}};
  struct Caso {
    const char* nome;
    Json extra;
    std::vector<std::string> sem;
    std::map<std::string, std::string> muda;  // cells that differ from `padrao`
  };
  // Zero means different things by column: a landing rate of 0 counts as not measured and shows a
  // dash, while a grade of 0 is a real grade. The site sends the rate as a positive number and the
  // cell adds the minus sign. Without a registration the aircraft cell holds just the type's name,
  // with no leading space.
  const std::vector<Caso> casos = {
      {"completo", Json::object(), {}, {}},
      {"numero nulo", {{"numero", nullptr}}, {}, {{"voo", "—"}}},
      {"numero vazio", {{"numero", ""}}, {}, {{"voo", "—"}}},
      {"matricula nula e C408",
       {{"matricula", nullptr}, {"icao_tipo", "C408"}},
       {},
       {{"aviao", "Cessna 408"}}},
      {"tipo fora da tabela", {{"icao_tipo", "E195"}}, {}, {{"aviao", "PR-ZVA E195"}}},
      {"minutos nulos", {{"minutos_voo", nullptr}}, {}, {{"tempo", "0h00"}}},
      {"taxa 0", {{"taxa_pouso_fpm", 0}}, {}, {{"pouso", "—"}}},
      {"taxa nula", {{"taxa_pouso_fpm", nullptr}}, {}, {{"pouso", "—"}}},
      {"sem taxa", Json::object(), {"taxa_pouso_fpm"}, {{"pouso", "—"}}},
      {"taxa como enviada", {{"taxa_pouso_fpm", 182.5}}, {}, {{"pouso", "-182.5 fpm"}}},
      {"nota 0", {{"nota", 0}}, {}, {{"nota", "0"}}},
      {"nota nula", {{"nota", nullptr}}, {}, {{"nota", "—"}}},
      {"sem nota", Json::object(), {"nota"}, {{"nota", "—"}}},
      {"nota fracionaria", {{"nota", 87.5}}, {}, {{"nota", "87.5"}}},
      {"pendente", {{"status", "pendente"}}, {}, {{"status", "Em análise"}}},
      {"reprovado", {{"status", "reprovado"}}, {}, {{"status", "Reprovado"}}},
      {"situacao desconhecida", {{"status", "arquivado"}}, {}, {{"status", "arquivado"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto esperado = padrao;
    for (const auto& [k, v] : c.muda) esperado[k] = v;
    // Goes through the site's reader as well, so a null or missing field is tested from JSON to
    // cell.
    EXPECT_EQ(celulas(celulas_historico(site::ler_entrada_historico(entrada(57, c.extra, c.sem)))),
              esperado);
  }
}

// `voo_extra` and `sem` act on the flight object alone; the events sit beside it in the reply, not
// inside it.
Json detalhe(Json voo_extra = Json::object(), std::vector<std::string> sem = {},
             Json eventos = Json::array()) {
  Json v = {{"numero", "ZAV3310"},   {"origem", "SBCF"},     {"destino", "SBBR"},
            {"status", "aprovado"},  {"nota", 95},           {"minutos_voo", 101},
            {"distancia_nm", 342.5}, {"taxa_pouso_fpm", 342}};
  for (auto& [k, x] : voo_extra.items()) v[k] = x;
  for (const auto& k : sem) v.erase(k);
  return {{"voo", v}, {"eventos", eventos}};
}

TEST(TextosDoDetalhe, LinhaDeResumo) {
  struct Caso {
    const char* nome;
    Json extra;
    std::vector<std::string> sem;
    std::string resumo;
  };
  // Here a rate that is 0, null or missing reads "-0 fpm", where the list shows a dash, so the two
  // formats can't share one function as they stand. Distance is rounded to a whole number with
  // ties to even: 342.5 gives 342 and 1234.5 gives 1.234. The 101 minutes read 1h41.
  const std::vector<Caso> casos = {
      {"completo", Json::object(), {}, "Aprovado · nota 95 · 1h41 · 342 nm · pouso -342 fpm"},
      {"taxa 0", {{"taxa_pouso_fpm", 0}}, {}, "Aprovado · nota 95 · 1h41 · 342 nm · pouso -0 fpm"},
      {"taxa nula",
       {{"taxa_pouso_fpm", nullptr}},
       {},
       "Aprovado · nota 95 · 1h41 · 342 nm · pouso -0 fpm"},
      {"sem taxa",
       Json::object(),
       {"taxa_pouso_fpm"},
       "Aprovado · nota 95 · 1h41 · 342 nm · pouso -0 fpm"},
      {"taxa fracionaria",
       {{"taxa_pouso_fpm", 342.5}},
       {},
       "Aprovado · nota 95 · 1h41 · 342 nm · pouso -342.5 fpm"},
      {"sem nota", Json::object(), {"nota"}, "Aprovado · nota — · 1h41 · 342 nm · pouso -342 fpm"},
      {"nota nula", {{"nota", nullptr}}, {}, "Aprovado · nota — · 1h41 · 342 nm · pouso -342 fpm"},
      {"nota 0", {{"nota", 0}}, {}, "Aprovado · nota 0 · 1h41 · 342 nm · pouso -342 fpm"},
      {"sem tempo nem distancia",
       Json::object(),
       {"minutos_voo", "distancia_nm"},
       "Aprovado · nota 95 · 0h00 · 0 nm · pouso -342 fpm"},
      {"distancia com milhar",
       {{"distancia_nm", 1234.5}},
       {},
       "Aprovado · nota 95 · 1h41 · 1.234 nm · pouso -342 fpm"},
      {"situacao desconhecida",
       {{"status", "arquivado"}},
       {},
       "arquivado · nota 95 · 1h41 · 342 nm · pouso -342 fpm"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(textos_detalhe(site::ler_detalhe_voo(detalhe(c.extra, c.sem))).resumo, c.resumo);
  }
}

TEST(TextosDoDetalhe, TituloComentarioEOcorrencias) {
  // The four events mix a time with none, and a penalty of zero, missing and positive, since each
  // of these changes the line's text.
  const Json eventos = Json::array({
      {{"t", "2025-03-07 14:20:00"}, {"tipo", "fase"}, {"texto", "Decolagem"}, {"penalidade", 0}},
      {{"t", "2025-03-07 14:32:10"},
       {"tipo", "alerta"},
       {"texto", "Modo slew usado"},
       {"penalidade", 10}},
      {{"t", nullptr}, {"tipo", "info"}, {"texto", "Toque a -342 fpm"}},
      {{"t", nullptr}, {"tipo", "alerta"}, {"texto", "Luz de pouso desligada"}, {"penalidade", 5}},
  });
  const auto t = textos_detalhe(
      site::ler_detalhe_voo(detalhe({{"comentario_admin", "Bom voo."}}, {}, eventos)));
  EXPECT_EQ(t.titulo, "ZAV3310 SBCF → SBBR");
  // The headline inside the window has two spaces after the flight number, the window title one.
  EXPECT_EQ(t.manchete, "ZAV3310  SBCF → SBBR");
  EXPECT_EQ(t.comentario, "Administração: Bom voo.");
  ASSERT_EQ(t.linhas.size(), 4u);
  // The time loses its seconds and gains a Z, and an event without a time starts straight with its
  // text. A penalty is appended just when above zero: neither the 0 of the first event nor the
  // missing one of the third leaves a trace. The flag marks the lines of type "alerta", which the
  // window draws in red.
  const std::vector<std::pair<std::string, bool>> esperadas = {
      {"14:20Z  Decolagem", false},
      {"14:32Z  Modo slew usado  (-10)", true},
      {"Toque a -342 fpm", false},
      {"Luz de pouso desligada  (-5)", true},
  };
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.linhas[i].texto, esperadas[i].first);
    EXPECT_EQ(t.linhas[i].alerta, esperadas[i].second);
  }

  // Empty, null and missing must all come out as no value, not as the prefix with nothing after
  // it; the window leaves out its comment box on that basis.
  for (const auto& [nome, extra] : std::vector<std::pair<const char*, Json>>{
           {"comentario vazio", {{"comentario_admin", ""}}},
           {"comentario nulo", {{"comentario_admin", nullptr}}},
           {"sem comentario", Json::object()}}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(textos_detalhe(site::ler_detalhe_voo(detalhe(extra))).comentario.has_value());
  }
}

// Base for the tests that drive the real page in the main window against the test site.
class Historico : public Janela {
 protected:
  PaginaHistorico& pg() { return *app->historico(); }
  Tabela* tab() { return pg().tabela(); }

  // Connected, on "Meus voos", with the reply of the history request shown.
  void abrir_com(const Json& voos) {
    // Must be set before going to the page, because ir() starts the request.
    site.rota("GET /api/acars/historico", Json{{"voos", voos}});
    conectado(perfil());
    app->ir("historico");
    // Two waits are needed: the site having received the request doesn't mean that the reply is in
    // the table yet. The second also ends for an empty list, whose sentence takes up one row.
    ESPERAR_IGUAL(site.contar("GET", "/api/acars/historico"), 1, 5000);
    ESPERAR_QUE(tab()->linhas() > 0, 5000);
  }

  // Finds the detail windows as children of the main window, so one that has been closed and
  // deleted drops out of the list.
  QList<JanelaDetalhe*> detalhes() { return app->findChildren<JanelaDetalhe*>(); }

  int pedidos_de_detalhe() {
    int n = 0;
    // The trailing slash keeps the list request itself out of the count; rfind with position 0
    // tests for a prefix, and its true or false adds 1 or 0.
    for (const auto& p : site.pedidos()) n += p.caminho.rfind("/api/acars/historico/", 0) == 0;
    return n;
  }

  void dois_cliques(int linha) {
    // As the platform sends it: press, release, double click, release.
    const QPoint p = tab()->visualItemRect(tab()->topLevelItem(linha)).center();
    // Events go to the viewport, which is where a Qt item view receives the mouse and whose
    // coordinates visualItemRect uses. The row must be visible for the point to hit it.
    QTest::mouseClick(tab()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tab()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(tab()->viewport(), Qt::LeftButton, {}, p);
  }
};

TEST_F(Historico, LinhasNaOrdemRecebidaComASituacaoComoEtiqueta) {
  // The replies cover the three known statuses and one unknown, and one flight has no number.
  abrir_com(Json::array({entrada(58), entrada(57, {{"status", "pendente"}, {"numero", nullptr}}),
                         entrada(56, {{"status", "reprovado"}}),
                         entrada(55, {{"status", "arquivado"}})}));
  ASSERT_EQ(tab()->linhas(), 4);
  struct Linha {
    QString id, voo, status, tag;
    QColor cor;  // invalid: the table's normal colour
  };
  // The tag is the raw status from the site, while the cell shows its label. An unknown status
  // keeps its code in both and gets no colour of its own.
  const std::vector<Linha> linhas = {
      {"58", "ZAV1204", "Aprovado", "aprovado", QColor(VERDE)},
      {"57", "—", "Em análise", "pendente", QColor(COR_AMBAR)},
      {"56", "ZAV1204", "Reprovado", "reprovado", QColor(VERMELHO)},
      {"55", "ZAV1204", "arquivado", "arquivado", QColor()},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& l = linhas[static_cast<std::size_t>(i)];
    EXPECT_EQ(tab()->id(i), l.id);
    EXPECT_EQ(tab()->celula(i, "voo"), l.voo);
    EXPECT_EQ(tab()->celula(i, "status"), l.status);
    EXPECT_EQ(tab()->tags(i), QStringList{l.tag}) << "only the status tag: rows are not striped";
    // An unset foreground comes back as a brush with no style, so the colour alone couldn't tell
    // "normal" from black.
    const QBrush b = tab()->topLevelItem(i)->foreground(0);
    if (l.cor.isValid())
      EXPECT_EQ(b.color(), l.cor);
    else
      EXPECT_EQ(b.style(), Qt::NoBrush);
  }
  QStringList titulos;
  for (int c = 0; c < tab()->columnCount(); ++c) titulos << tab()->headerItem()->text(c);
  EXPECT_EQ(titulos, QStringList({"Data", "Voo", "Trecho", "Aeronave", "Tempo", "Pouso", "Nota",
                                  "Situação"}));

  // Choosing the page again loads again and replaces every row.
  site.rota("GET /api/acars/historico", Json{{"voos", Json::array({entrada(60)})}});
  app->ir("inicio");
  app->ir("historico");
  // The table had four rows, so this count can't be met by the old ones.
  ESPERAR_IGUAL(tab()->linhas(), 1, 5000);
  EXPECT_EQ(tab()->id(0), "60");
}

// Rows that have no detail to show: a double click and "Ver detalhes" ask the
// site for nothing and open no window.
struct CasoSemDetalhe {
  const char* nome;
  Json voos;
  // Identifier the row is expected to carry, compared with the table's id.
  QString id;
  QStringList tags;
  // Expected text by column name; columns not listed here aren't checked.
  std::map<std::string, QString> celulas;
};
// GoogleTest finds this by argument type and prints the case's name in place of a dump of its
// bytes.
void PrintTo(const CasoSemDetalhe& c, std::ostream* os) {
  *os << c.nome;
}

// Joins the page fixture with GoogleTest's parameter interface, so that GetParam() works beside
// the fixture's helpers.
class HistoricoSemDetalhe : public Historico,
                            public ::testing::WithParamInterface<CasoSemDetalhe> {};

TEST_P(HistoricoSemDetalhe, LinhaQueNaoAbreNada) {
  const auto& c = GetParam();
  site.rota("GET /api/acars/historico", Json{{"voos", c.voos}});
  conectado(perfil());
  app->ir("historico");
  // Holds for both cases: the empty list also fills one row, with its sentence.
  ESPERAR_IGUAL(tab()->linhas(), 1, 5000);
  EXPECT_EQ(tab()->id(0), c.id);
  EXPECT_EQ(tab()->tags(0), c.tags);
  for (const auto& [k, v] : c.celulas)
    EXPECT_EQ(tab()->celula(0, QString::fromStdString(k)), v) << k;

  dois_cliques(0);
  // The empty list's sentence is no row to select; a flight without a detail is.
  if (c.id == ID_SEM_VOOS)
    EXPECT_EQ(tab()->selecionado(), std::nullopt) << "the sentence drawn as a selected row";
  else
    EXPECT_EQ(tab()->selecionado(), c.id) << "the double click did reach the row";
  EXPECT_FALSE(pg().bt_detalhes()->habilitado()) << "nothing to open";
  // The click is sent although the button is disabled, to show that it does nothing.
  QTest::mouseClick(pg().bt_detalhes(), Qt::LeftButton);
  // Without this wait, a request still on its way would be missed and the zero below would prove
  // nothing.
  esperar_tarefas();
  EXPECT_EQ(pedidos_de_detalhe(), 0);
  EXPECT_TRUE(detalhes().empty());
}

// Two reasons for a row to have no detail: the list is empty, or the flight's id isn't made of
// digits alone, as with "A57". The case names use underscores because they become part of the test
// names, which can't hold spaces.
INSTANTIATE_TEST_SUITE_P(Linhas, HistoricoSemDetalhe,
                         ::testing::Values(CasoSemDetalhe{"sem_voos",
                                                          Json::array(),
                                                          ID_SEM_VOOS,
                                                          {"fechado"},
                                                          {{"trecho", "Nenhum voo ainda."},
                                                           {"data", ""},
                                                           {"voo", ""},
                                                           {"aviao", ""},
                                                           {"tempo", ""},
                                                           {"pouso", ""},
                                                           {"nota", ""},
                                                           {"status", ""}}},
                                           CasoSemDetalhe{"id_que_nao_e_so_digitos",
                                                          Json::array({entrada("A57")}),
                                                          "A57",
                                                          {"aprovado"},
                                                          {{"trecho", "SBGR → SBRJ"}}}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Historico, DetalheAbreUmaJanelaFilhaPorPedido) {
  const Json eventos = Json::array({
      {{"t", "2025-03-07 14:20:00"}, {"tipo", "fase"}, {"texto", "Decolagem"}, {"penalidade", 0}},
      {{"t", "2025-03-07 14:32:10"},
       {"tipo", "alerta"},
       {"texto", "Modo slew usado"},
       {"penalidade", 10}},
      {{"t", nullptr}, {"tipo", "info"}, {"texto", "Toque"}},
  });
  // Only flight 57 has a detail reply here, and it is the second row, so opening the wrong row
  // would not give this window.
  site.rota("GET /api/acars/historico/57",
            detalhe({{"comentario_admin", "Pouso exemplar."}}, {}, eventos));
  abrir_com(Json::array({entrada(58), entrada(57)}));

  dois_cliques(1);
  ESPERAR_IGUAL(detalhes().size(), 1, 5000);
  // The double click arrives as a full click followed by a second press, yet it must send a single
  // request.
  EXPECT_EQ(site.contar("GET", "/api/acars/historico/57"), 1);
  JanelaDetalhe* j = detalhes()[0];
  // A separate window that doesn't block the main one, so several flights can be compared side by
  // side. Being a child of the main window it is destroyed along with it, and otherwise it is
  // deleted when closed; don't keep a pointer to it past that.
  EXPECT_TRUE(j->isWindow());
  EXPECT_EQ(j->parentWidget(), app.get());
  EXPECT_FALSE(j->isModal());
  EXPECT_TRUE(j->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(j->windowTitle(), "ZAV3310 SBCF → SBBR");
  EXPECT_EQ(j->manchete()->text(), "ZAV3310  SBCF → SBBR");
  EXPECT_EQ(j->resumo()->text(), "Aprovado · nota 95 · 1h41 · 342 nm · pouso -342 fpm");
  ASSERT_NE(j->comentario(), nullptr);
  EXPECT_EQ(j->comentario()->text(), "Administração: Pouso exemplar.");
  QTextEdit* oc = j->ocorrencias();
  EXPECT_TRUE(oc->isReadOnly());
  // Each occurrence ends with a line break, the last one too, so the document closes with an empty
  // block that the colour loop below doesn't reach.
  EXPECT_EQ(oc->toPlainText(), "14:20Z  Decolagem\n14:32Z  Modo slew usado  (-10)\nToque\n");
  const std::vector<QColor> cores = {QColor(TEXTO), QColor(VERMELHO), QColor(TEXTO)};
  QTextBlock b = oc->document()->begin();
  for (std::size_t i = 0; i < cores.size(); ++i, b = b.next()) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(b.isValid());
    QTextCursor c(b);
    // charFormat() describes the character before the cursor, so the cursor first steps past the
    // line's first letter.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().foreground().color(), cores[i]);
  }
  EXPECT_TRUE(pg().bt_detalhes()->habilitado());

  // "Ver detalhes" on the same row: a second window beside the first.
  tab()->selecionar("57");
  QTest::mouseClick(pg().bt_detalhes(), Qt::LeftButton);
  // Read right after the click, before the loop that waits for the reply has run.
  EXPECT_FALSE(pg().bt_detalhes()->habilitado()) << "disabled while the request runs";
  // Asking again for flight 57 gives a new window; the one already open is neither reused nor
  // replaced.
  ESPERAR_IGUAL(detalhes().size(), 2, 5000);
  EXPECT_TRUE(pg().bt_detalhes()->habilitado());
}

// The pilot opens one flight and, while its detail is on its way, another:
// both windows come; a second click on the first asks for it only once.
TEST_F(Historico, OutroVooDuranteUmDetalheTambemAbre) {
  // This reply is held back so that flight 57 is still loading during the clicks below; flight 58
  // is answered without delay.
  site.rota("GET /api/acars/historico/57", Resposta{200, detalhe().dump(), 600});
  site.rota("GET /api/acars/historico/58", detalhe({{"numero", "ZAV3312"}}));
  abrir_com(Json::array({entrada(58), entrada(57)}));

  dois_cliques(1);
  // The button follows the selected flight: it is disabled while that flight's detail loads and
  // enabled once another is selected. One busy flag for the whole page would fail the check after
  // the selection changes.
  EXPECT_FALSE(pg().bt_detalhes()->habilitado()) << "the selected flight is on its way";
  // Flight 57 is already being fetched, so this double click must add no request; the count of 1
  // further down checks it.
  dois_cliques(1);
  tab()->selecionar("58");
  EXPECT_TRUE(pg().bt_detalhes()->habilitado()) << "another flight is selected";
  dois_cliques(0);
  ESPERAR_IGUAL(detalhes().size(), 2, 5000);
  EXPECT_EQ(site.contar("GET", "/api/acars/historico/57"), 1);
  EXPECT_EQ(site.contar("GET", "/api/acars/historico/58"), 1);
  // A set, because the windows may come in either order: flight 58 can be answered before 57.
  std::set<QString> titulos;
  for (JanelaDetalhe* j : detalhes()) titulos.insert(j->windowTitle());
  EXPECT_EQ(titulos, (std::set<QString>{"ZAV3310 SBCF → SBBR", "ZAV3312 SBCF → SBBR"}));
  EXPECT_TRUE(pg().bt_detalhes()->habilitado());
}

TEST_F(Historico, DetalheSemComentarioNaoTemACaixa) {
  site.rota("GET /api/acars/historico/58", detalhe({{"comentario_admin", ""}}));
  abrir_com(Json::array({entrada(58)}));
  dois_cliques(0);
  ESPERAR_IGUAL(detalhes().size(), 1, 5000);
  EXPECT_EQ(detalhes()[0]->comentario(), nullptr);
  // Looks for the frame as well, so an empty box left in the layout would fail even with the
  // accessor returning null.
  EXPECT_EQ(detalhes()[0]->findChild<QFrame*>("detalhe_caixa_comentario"), nullptr);
}

TEST_F(Historico, FalhaDoDetalheMostraOErroENaoAbreJanela) {
  // The "erro" text in the body is what the pilot must read, rather than a message built from the
  // status code.
  site.rota("GET /api/acars/historico/58", Resposta{404, R"({"erro":"Voo 58 não encontrado."})"});
  abrir_com(Json::array({entrada(58)}));
  dois_cliques(0);
  ESPERAR_IGUAL(dialogos->caixas.size(), 1u, 5000);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto, "Voo 58 não encontrado.");
  EXPECT_TRUE(detalhes().empty());
  // A failed request must also release the flight, or its detail could not be asked for again.
  EXPECT_TRUE(pg().bt_detalhes()->habilitado());
}

TEST_F(Historico, AtualizarFalhandoMantemAsLinhas) {
  abrir_com(Json::array({entrada(58), entrada(57)}));
  // Replaced after the first load, so the table has rows to lose when the refresh fails.
  site.rota("GET /api/acars/historico", Resposta{500, R"({"erro":"Site em manutenção."})"});
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  EXPECT_FALSE(pg().bt_atualizar()->habilitado()) << "disabled while the request runs";
  // Clicks again while the first refresh is running. The total of 2 requests below is the page's
  // first load plus a single refresh.
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  ESPERAR_IGUAL(dialogos->caixas.size(), 1u, 5000);
  EXPECT_EQ(site.contar("GET", "/api/acars/historico"), 2) << "a disabled button starts nothing";
  EXPECT_EQ(dialogos->caixas[0].texto, "Site em manutenção.");
  // The log line carries the prefix "Erro: ", while the box shows the bare message.
  EXPECT_TRUE(no_log("Erro: Site em manutenção."));
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());
  ASSERT_EQ(tab()->linhas(), 2);
  EXPECT_EQ(tab()->id(1), "57");
}

TEST_F(Historico, RespostaSemCampoExigidoVaiParaOErroEAPaginaFica) {
  abrir_com(Json::array({entrada(58)}));
  // The entry lacks "status", which the reader requires, so a reply that arrives with success
  // still has to end as an error. The message gives the path to the field with its index in the
  // list.
  site.rota("GET /api/acars/historico",
            Json{{"voos", Json::array({entrada(59, Json::object(), {"status"})})}});
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  ESPERAR_IGUAL(dialogos->caixas.size(), 1u, 5000);
  EXPECT_EQ(dialogos->caixas[0].texto, "Resposta do site sem o campo \"voos[0].status\".");
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());
  ASSERT_EQ(tab()->linhas(), 1);
  // Still flight 58, not 59: the reply is rejected as a whole before the table is touched, so no
  // half-read list appears.
  EXPECT_EQ(tab()->id(0), "58");
}

TEST_F(Historico, SemConexaoNaoPedeNada) {
  // Opens the window without connecting, unlike abrir_com.
  abrir();
  app->ir("historico");
  // Calls the loaders directly as well as through the page change, so each must check for the
  // connection itself.
  app->historico()->carregar_historico();
  app->estatisticas()->carregar_estatisticas();
  // Checked before any wait: with no connection the loader must not leave the button disabled, as
  // no reply would come to enable it.
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());
  esperar_tarefas();
  EXPECT_TRUE(site.pedidos().empty());
  // Not even the empty list's sentence is there, because that row stands for a reply with no
  // flights.
  EXPECT_EQ(tab()->linhas(), 0);
}

}  // namespace
}  // namespace darevuze::ui::teste
