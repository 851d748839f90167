/*
 * Tests the statistics page on two levels. The first tests build a JSON reply, parse it with the
 * site reader and compare the tile texts and chart items computed from it, with no window
 * involved. The fixture tests register the same kind of reply on a fake route, connect a pilot,
 * open the page and read back what its tiles, tables and charts show. Both levels share the JSON
 * builders, whose defaults describe one complete pilot, so a test spells out just what differs.
 * Page data arrives asynchronously, so a fixture test must wait for a value that the new reply
 * changes before checking the rest.
 */
#include <map>

#include "apoio.h"
#include "ui/grafico.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_estatisticas.h"

namespace darevuze::ui::teste {
namespace {

// Baseline totals for a pilot with data in every field. The expected texts in the tile test and
// the page tests are derived from these numbers, so changing one here breaks them.
Json totais(Json extra = Json::object()) {
  Json t = {{"minutos", 3470},      {"voos", 41},         {"distancia", 18342.6},
            {"combustivel", 96410}, {"nota_media", 91.4}, {"pouso_medio", 236.5},
            {"melhor_pouso", 64},   {"pontuais", 35},     {"com_horario", 40},
            {"mais_longo", 221},    {"notas_100", 17}};
  // Overwrites key by key; a nullptr in extra is stored as a JSON null and the key stays present,
  // which is how the null cases are made.
  for (auto& [k, v] : extra.items()) t[k] = v;
  return t;
}

// Wraps the sections into one reply. Lists left out are empty arrays, not missing keys.
Json estatisticas(Json tot = totais(), Json por_mes = Json::array(), Json pousos = Json::array(),
                  Json por_tipo = Json::array(), Json rotas = Json::array()) {
  return {{"totais", tot},
          {"por_mes", por_mes},
          {"pousos", pousos},
          {"por_tipo", por_tipo},
          {"rotas", rotas}};
}

site::Estatisticas ler(const Json& j) {
  return site::ler_estatisticas(j);
}

// Pins the text of each tile. Exact halves go to the even neighbour: 236.5 gives 236, 1234.5 gives
// 1.234, 35 of 40 (87.5) gives 88% and 1 of 8 (12.5) gives 12%. Minutes become hours and minutes,
// so 3470 is 57h50. A dash stands for no value, yet a null count of 100-point flights reads "0".
TEST(TilesDasEstatisticas, TextosDeCadaTotal) {
  const std::map<std::string, std::string> padrao = {
      {"horas", "57h50"}, {"voos", "41"},        {"dist", "18.343 nm"}, {"comb", "96.410 kg"},
      {"nota", "91,4"},   {"pouso", "-236 fpm"}, {"suave", "-64 fpm"},  {"pontual", "88%"},
      {"longo", "3h41"},  {"n100", "17"}};
  // One variation: extra replaces input totals, and muda lists just the tiles whose text should
  // then differ from padrao.
  struct Caso {
    const char* nome;
    Json extra;
    std::map<std::string, std::string> muda;
  };
  const std::vector<Caso> casos = {
      {"completo", Json::object(), {}},
      {"7 de 8 no horario", {{"pontuais", 7}, {"com_horario", 8}}, {{"pontual", "88%"}}},
      {"1 de 8 no horario", {{"pontuais", 1}, {"com_horario", 8}}, {{"pontual", "12%"}}},
      // 23 / 40 * 100 in that order is 57.49999…; the exact 57.5 rounds to 58.
      {"23 de 40 no horario", {{"pontuais", 23}, {"com_horario", 40}}, {{"pontual", "58%"}}},
      {"nenhum com horario", {{"pontuais", 0}, {"com_horario", 0}}, {{"pontual", "—"}}},
      {"todos no horario", {{"pontuais", 40}, {"com_horario", 40}}, {{"pontual", "100%"}}},
      {"nota media nula", {{"nota_media", nullptr}}, {{"nota", "—"}}},
      {"nota media 87.5", {{"nota_media", 87.5}}, {{"nota", "87,5"}}},
      {"nota media inteira", {{"nota_media", 90}}, {{"nota", "90"}}},
      {"pouso medio 1234.5", {{"pouso_medio", 1234.5}}, {{"pouso", "-1.234 fpm"}}},
      {"pouso medio 0", {{"pouso_medio", 0}}, {{"pouso", "—"}}},
      {"pouso medio nulo", {{"pouso_medio", nullptr}}, {{"pouso", "—"}}},
      {"melhor pouso 0", {{"melhor_pouso", 0}}, {{"suave", "—"}}},
      {"melhor pouso nulo", {{"melhor_pouso", nullptr}}, {{"suave", "—"}}},
      {"mais longo 0", {{"mais_longo", 0}}, {{"longo", "—"}}},
      {"mais longo nulo", {{"mais_longo", nullptr}}, {{"longo", "—"}}},
      {"notas 100 nulo", {{"notas_100", nullptr}}, {{"n100", "0"}}},
      {"notas 100 zero", {{"notas_100", 0}}, {{"n100", "0"}}},
      {"piloto novo",
       {{"minutos", 0},
        {"voos", 0},
        {"distancia", 0},
        {"combustivel", 0},
        {"nota_media", nullptr},
        {"pouso_medio", nullptr},
        {"melhor_pouso", nullptr},
        {"pontuais", 0},
        {"com_horario", 0},
        {"mais_longo", nullptr},
        {"notas_100", nullptr}},
       {{"horas", "0h00"},
        {"voos", "0"},
        {"dist", "0 nm"},
        {"comb", "0 kg"},
        {"nota", "—"},
        {"pouso", "—"},
        {"suave", "—"},
        {"pontual", "—"},
        {"longo", "—"},
        {"n100", "0"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto esperado = padrao;
    for (const auto& [k, v] : c.muda) esperado[k] = v;
    const auto textos = textos_tiles(ler(estatisticas(totais(c.extra))));
    std::map<std::string, std::string> obtido;
    // The texts come back in the order of TILES, so the index pairs each one with its key.
    for (std::size_t i = 0; i < TILES.size(); ++i) obtido[TILES[i].chave] = textos[i];
    // Comparing whole maps also catches a change that leaks into a tile the case did not mention.
    EXPECT_EQ(obtido, esperado);
  }
}

// Turns chart items into tuples, which compare by value and can be written as literals in the
// expected lists.
std::vector<std::tuple<std::string, double, std::string>> como_tuplas(
    const std::vector<ItemBarra>& itens) {
  std::vector<std::tuple<std::string, double, std::string>> r;
  for (const auto& i : itens) r.emplace_back(i.rotulo, i.valor, i.texto);
  return r;
}

// The faixa number is a zero-based index into six fixed ranges, so 1 is "100–199" and 4 is
// "400–599". The list has all six or, when voos is 0 or null, none.
TEST(ItensDosGraficos, FaixasDePouso) {
  using T = std::vector<std::tuple<std::string, double, std::string>>;
  // Out of order and with range 1 twice: the result must follow the range order and keep 7, not 99
  // or the sum 106.
  const Json algumas =
      Json::array({{{"faixa", 4}, {"n", 2}}, {{"faixa", 1}, {"n", 7}}, {{"faixa", 1}, {"n", 99}}});
  struct Caso {
    const char* nome;
    Json tot;
    Json pousos;
    T esperado;
  };
  const std::vector<Caso> casos = {
      {"faixas faltando contam 0, a primeira de uma faixa repetida vale",
       totais(),
       algumas,
       {{"< 100", 0, "0"},
        {"100–199", 7, "7"},
        {"200–299", 0, "0"},
        {"300–399", 0, "0"},
        {"400–599", 2, "2"},
        {"≥ 600", 0, "0"}}},
      {"voos sem pousos: seis faixas em 0",
       totais(),
       Json::array(),
       {{"< 100", 0, "0"},
        {"100–199", 0, "0"},
        {"200–299", 0, "0"},
        {"300–399", 0, "0"},
        {"400–599", 0, "0"},
        {"≥ 600", 0, "0"}}},
      {"voos 0: nada, mesmo com pousos", totais({{"voos", 0}}), algumas, {}},
      {"voos nulo: nada", totais({{"voos", nullptr}}), algumas, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(como_tuplas(itens_pousos(ler(estatisticas(c.tot, Json::array(), c.pousos)))),
              c.esperado);
  }
}

// Months keep the order of the reply, and one with 0 minutes keeps its item. A date with a day is
// accepted, while the impossible month 13 keeps its raw text as the label.
TEST(ItensDosGraficos, HorasPorMes) {
  const Json meses = Json::array({{{"mes", "2024-12"}, {"minutos", 90}},
                                  {{"mes", "2025-01-01"}, {"minutos", 0}},
                                  {{"mes", "2025-03"}, {"minutos", 1275}},
                                  {{"mes", "2025-13"}, {"minutos", 5}}});
  using T = std::vector<std::tuple<std::string, double, std::string>>;
  const T esperado = {{"dez/24", 90, "1h30"},
                      {"jan/25", 0, "0h00"},
                      {"mar/25", 1275, "21h15"},
                      {"2025-13", 5, "0h05"}};
  EXPECT_EQ(como_tuplas(itens_meses(ler(estatisticas(totais(), meses)))), esperado);
}

class PaginaEstat : public Janela {
 protected:
  PaginaEstatisticas& pg() { return *app->estatisticas(); }
  // Dereferences without a check, so k must be a key from TILES; the page returns null for others.
  QString tile(const char* k) { return pg().tile(k)->text(); }
  // The texts a chart drew, in drawing order.
  static QStringList textos(const Grafico* g) {
    QStringList r;
    for (const auto& t : g->desenho().textos) r << t.texto;
    return r;
  }
};

TEST_F(PaginaEstat, PreencheTilesGraficosETabelas) {
  site.rota("GET /api/acars/estatisticas",
            estatisticas(totais(),
                         Json::array({{{"mes", "2025-02"}, {"minutos", 90}},
                                      {{"mes", "2025-03"}, {"minutos", 0}}}),
                         Json::array({{{"faixa", 2}, {"n", 3}}}),
                         Json::array({{{"icao_tipo", "A20N"}, {"voos", 22}, {"minutos", 1890}},
                                      {{"icao_tipo", "E195"}, {"voos", 1}, {"minutos", 75}}}),
                         Json::array({{{"origem", "SBSP"}, {"destino", "SBRJ"}, {"voos", 9}}})));
  conectado(perfil());
  // Connecting alone fills nothing: the tiles hold the dash until the page is opened.
  for (const auto& t : TILES) EXPECT_EQ(pg().tile(t.chave)->text(), "—") << t.chave;
  EXPECT_EQ(pg().tile("outro"), nullptr);
  app->ir("estat");
  // Once this tile has its text, the other tiles, the tables and the charts are checked without
  // further waiting, so they must be filled in the same pass.
  ESPERAR_IGUAL(tile("horas"), QString("57h50"), 5000);
  EXPECT_EQ(tile("pontual"), "88%");
  EXPECT_EQ(tile("nota"), "91,4");

  Tabela* tipos = pg().tv_tipos();
  ASSERT_EQ(tipos->linhas(), 2);
  EXPECT_EQ(tipos->celula(0, "tipo"), "Airbus A320neo");
  EXPECT_EQ(tipos->celula(0, "voos"), "22");
  EXPECT_EQ(tipos->celula(0, "horas"), "31h30");
  // A type code with no known name is shown as it came, unlike A20N above.
  EXPECT_EQ(tipos->celula(1, "tipo"), "E195");
  ASSERT_EQ(pg().tv_rotas()->linhas(), 1);
  EXPECT_EQ(pg().tv_rotas()->celula(0, "rota"), "SBSP → SBRJ");
  EXPECT_EQ(pg().tv_rotas()->celula(0, "voos"), "9");

  // A bar's value is drawn before its label. March has 0 minutes, so it gets a label but neither a
  // value text nor a rectangle, hence the single rectangle below.
  EXPECT_EQ(textos(pg().cv_meses()), QStringList({"1h30", "fev/25", "mar/25"}));
  EXPECT_EQ(pg().cv_meses()->desenho().retangulos.size(), 1u);
  EXPECT_EQ(textos(pg().cv_pousos()),
            QStringList({"< 100", "100–199", "3", "200–299", "300–399", "400–599", "≥ 600"}));

  // The next reply replaces every row and both charts; nothing to draw gives the empty texts.
  site.rota("GET /api/acars/estatisticas", estatisticas(totais({{"voos", 0}}), Json::array(),
                                                        Json::array({{{"faixa", 2}, {"n", 3}}})));
  // Leaving and coming back makes the page request its data again.
  app->ir("inicio");
  app->ir("estat");
  // Waits on voos because horas is 57h50 in both replies and would match before the new one
  // arrived.
  ESPERAR_IGUAL(tile("voos"), QString("0"), 5000);
  EXPECT_EQ(tipos->linhas(), 0);
  EXPECT_EQ(pg().tv_rotas()->linhas(), 0);
  EXPECT_EQ(textos(pg().cv_meses()), QStringList{"Nenhum voo aprovado ainda."});
  EXPECT_EQ(textos(pg().cv_pousos()), QStringList{"Nenhum pouso registrado ainda."});
}

// With flights but no landings the chart still holds six items, all 0; the empty text must depend
// on the values, not on the list being empty.
TEST_F(PaginaEstat, VoosSemPousosMostraOTextoVazio) {
  site.rota("GET /api/acars/estatisticas",
            estatisticas(totais(), Json::array({{{"mes", "2025-03"}, {"minutos", 75}}})));
  conectado(perfil());
  app->ir("estat");
  ESPERAR_IGUAL(tile("voos"), QString("41"), 5000);
  EXPECT_EQ(pg().cv_pousos()->itens().size(), 6u);
  EXPECT_EQ(textos(pg().cv_pousos()), QStringList{"Nenhum pouso registrado ainda."});
}

// A failed reload shows the server's erro text in a dialog and leaves the earlier figures on the
// page.
TEST_F(PaginaEstat, FalhaMantemOQueEstava) {
  site.rota("GET /api/acars/estatisticas", estatisticas());
  conectado(perfil());
  app->ir("estat");
  ESPERAR_IGUAL(tile("horas"), QString("57h50"), 5000);
  site.rota("GET /api/acars/estatisticas", Resposta{503, R"({"erro":"Site em manutenção."})"});
  app->ir("inicio");
  app->ir("estat");
  // The dialog is the signal to wait for, since the tiles are expected not to change.
  ESPERAR_IGUAL(dialogos->caixas.size(), 1u, 5000);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto, "Site em manutenção.");
  EXPECT_EQ(tile("horas"), "57h50");
}

}  // namespace
}  // namespace darevuze::ui::teste
