// The briefing page: its texts, the reservation chooser, the loads against a
// site in the test, the weather and the SimBrief link.

#include <QDesktopServices>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>
#include <condition_variable>

#include "apoio.h"
#include "ui/abrir_simbrief.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_inicio.h"

// Catches what the program hands to the browser.
class Navegador : public QObject {
  Q_OBJECT
 public:
  // Registers this object as the handler of both schemes, so QDesktopServices::openUrl() calls the
  // slot instead of starting a browser. Qt finds "abrir" by name through the meta-object, so the
  // slot's name and the string must change together.
  Navegador() {
    for (const char* esquema : {"https", "http"})
      QDesktopServices::setUrlHandler(esquema, this, "abrir");
  }
  // The handler table belongs to the whole process and keeps a plain pointer to this object, so
  // both schemes must be released before the object goes away.
  ~Navegador() override {
    for (const char* esquema : {"https", "http"}) QDesktopServices::unsetUrlHandler(esquema);
  }
  std::vector<QUrl> abertos;

 public slots:
  void abrir(const QUrl& url) { abertos.push_back(url); }
};

namespace darevuze::ui::teste {
namespace {

// Expected whenever a plan exists but "ofp_confere" is not true; an absent key counts the same as
// false.
const std::string AVISO_OUTRO =
    "Atenção: o último plano do SimBrief não é deste trecho. Gere o plano desta reserva.";
// The two leading blanks matter: this text is appended to the reason for having no plan, as in
// "Sem plano do SimBrief.  Informe seu usuário…".
const std::string PEDE_USUARIO = "  Informe seu usuário do SimBrief em Configurações.";
const std::string SEM_METAR = "Não consegui buscar o METAR agora (sem internet?).";

Json plano() {
  return {{"unidade", "kgs"},
          {"nivel", 35000},
          {"ci", 30},
          {"pista_saida", "10L"},
          {"pista_chegada", "20L"},
          {"alternado", "SBGL"},
          {"tempo_rota_s", 5430},
          {"dist_rota", 203},
          {"pesos", {{"pax", 162}, {"zfw", 60250}, {"tow", 66730}}},
          {"combustivel",
           {{"taxi", 200},
            {"viagem", 3560},
            {"contingencia", 180},
            {"alternado", 1150},
            {"reserva", 1120},
            {"extra", 270.5},
            {"rampa", 6480},
            {"pouso", 2720}}},
          {"origem", "SBGR"},
          {"rota", "UZ24 PAI"},
          {"destino", "SBRJ"}};
}

// A briefing of reservation `id` with this leg's plan; `mudancas` is merged in
// (a null removes the key).
Json briefing(int id = 101, Json mudancas = Json::object()) {
  // The number follows from the id, so a test can tell from the page which reservation was loaded:
  // 101 gives ZAV1301 and 103 gives ZAV1303.
  Json b = {{"reserva", reserva(id, "ZAV" + std::to_string(1200 + id),
                                {{"chegada_utc", "2025-03-07 22:45:00"}})},
            {"ofp", plano()},
            {"ofp_confere", true},
            {"simbrief_usuario", "anaduarte"},
            {"aeroportos",
             Json::array({{{"icao", "SBGR"}, {"nome", "Guarulhos"}, {"cidade", "São Paulo"}},
                          {{"icao", "SBRJ"}, {"nome", "Santos Dumont"}, {"cidade", "Rio"}}})}};
  // A case that writes `{}` for its changes holds a null Json, not an empty object. merge_patch()
  // with a non-object replaces the whole target, so without this check the briefing itself would
  // become null.
  if (mudancas.is_object()) b.merge_patch(mudancas);
  return b;
}

// One weather report as the METAR service sends it, with `extra` merged in; a null in `extra`
// removes that key. The default temperature (26.5) and pressure (1012.5) are halves, so they also
// exercise rounding: they show as 26 and 1012.
Json relatorio(const std::string& icao, Json extra = Json::object()) {
  Json r = {{"icaoId", icao},  {"wdir", 90},
            {"wspd", 12},      {"visib", 6},
            {"temp", 26.5},    {"altim", 1012.5},
            {"fltCat", "VFR"}, {"rawOb", "METAR " + icao + " 072100Z 09012KT"}};
  r.merge_patch(extra);
  return r;
}

class Briefing : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    // The weather of these tests comes from the scripted site.
    qputenv("DAREVUZE_METAR_URL", QByteArray::fromStdString(site.url()));
    // An empty list is a valid reply, so a test that doesn't care about the weather still gets a
    // completed fetch, with no report for its airports.
    site.rota("GET /api/data/metar", Json::array());
  }
  // Dereferences the window, so abrir() must have run first.
  PaginaBriefing& pg() { return *app->pag_briefing(); }
  std::string texto(QLabel* l) { return l->text().toStdString(); }
  std::string metar() { return pg().txt_metar()->toPlainText().toStdString(); }
  // Shows a briefing as the site's reply would; waits for its weather when asked
  // (a fetch left running is dropped when the next one starts).
  void mostrar(const Json& b, bool esperar_metar = true) {
    // Counted before the briefing is shown, because showing it starts the fetch; a count taken
    // later could already include that request and the wait below would time out.
    const int antes = site.contar("GET", "/api/data/metar");
    // Goes through the same reader as a reply from the site, so the null and missing keys of the
    // cases test the reader and the page together.
    pg()._mostrar_briefing(site::ler_briefing(b));
    if (!esperar_metar) return;
    ESPERAR_IGUAL(site.contar("GET", "/api/data/metar"), antes + 1, 5000);
    // The request being counted means just that the site received it. The button comes back when
    // the fetch has ended, and from then on the card's text can be compared.
    ESPERAR_QUE(pg().bt_metar()->habilitado(), 5000);
  }
};

// Each case patches the base briefing, shows it and compares some of the value labels plus the
// warning. The same page serves all cases in turn, so a value or warning left over from the
// previous case would also fail here.
TEST_F(Briefing, ValoresDoPlano) {
  struct Caso {
    const char* nome;
    Json mudancas;
    std::map<std::string, std::string> valores;  // only the keys that matter here
    std::string aviso;
  };
  // Halves round to the even neighbour: 12050 ft is 120.5 and gives FL120, while 12150 ft is 121.5
  // and gives FL122. Levels are padded to three digits (9000 gives FL090). Zero shows as a dash
  // for most fields but as "0" for the passengers, and 59 s is a real time that truncates to
  // "0h00" while 0 s is no time at all.
  const std::vector<Caso> casos = {
      {"plano deste trecho",
       {},
       {{"nivel", "FL350"},
        {"ci", "30"},
        {"pistas", "10L / 20L"},
        {"altn", "SBGL"},
        {"tempo", "1h30"},
        {"dist", "203 nm"},
        {"pax", "162"},
        {"zfw", "60.250 / 66.730"}},
       ""},
      {"FL 120,5 fica 120", {{"ofp", {{"nivel", 12050}}}}, {{"nivel", "FL120"}}, ""},
      {"FL 121,5 fica 122", {{"ofp", {{"nivel", 12150}}}}, {{"nivel", "FL122"}}, ""},
      {"FL com zeros", {{"ofp", {{"nivel", 9000}}}}, {{"nivel", "FL090"}}, ""},
      {"nivel 0", {{"ofp", {{"nivel", 0}}}}, {{"nivel", "—"}}, ""},
      {"sem nivel", {{"ofp", {{"nivel", nullptr}}}}, {{"nivel", "—"}}, ""},
      {"ci 0", {{"ofp", {{"ci", 0}}}}, {{"ci", "—"}}, ""},
      {"ci vazio", {{"ofp", {{"ci", ""}}}}, {{"ci", "—"}}, ""},
      {"ci como enviado", {{"ofp", {{"ci", "CI45"}}}}, {{"ci", "CI45"}}, ""},
      {"ci com fracao", {{"ofp", {{"ci", 12.5}}}}, {{"ci", "12.5"}}, ""},
      {"pax 0", {{"ofp", {{"pesos", {{"pax", 0}}}}}}, {{"pax", "0"}}, ""},
      {"sem pax", {{"ofp", {{"pesos", {{"pax", nullptr}}}}}}, {{"pax", "—"}}, ""},
      {"zfw 0", {{"ofp", {{"pesos", {{"zfw", 0}}}}}}, {{"zfw", "—"}}, ""},
      {"sem zfw", {{"ofp", {{"pesos", {{"zfw", nullptr}, {"tow", nullptr}}}}}}, {{"zfw", "—"}}, ""},
      {"pista de saida vazia",
       {{"ofp", {{"pista_saida", ""}, {"pista_chegada", nullptr}}}},
       {{"pistas", "— / —"}},
       ""},
      {"sem alternado", {{"ofp", {{"alternado", nullptr}}}}, {{"altn", "—"}}, ""},
      {"tempo menor que um minuto", {{"ofp", {{"tempo_rota_s", 59}}}}, {{"tempo", "0h00"}}, ""},
      {"tempo 0", {{"ofp", {{"tempo_rota_s", 0}}}}, {{"tempo", "—"}}, ""},
      {"distancia com milhar", {{"ofp", {{"dist_rota", 1234.5}}}}, {{"dist", "1.234 nm"}}, ""},
      {"distancia 0", {{"ofp", {{"dist_rota", 0}}}}, {{"dist", "—"}}, ""},
      {"plano de outro trecho",
       {{"ofp_confere", false}},
       {{"nivel", "FL350"}, {"altn", "SBGL"}},
       AVISO_OUTRO},
      {"confere ausente", {{"ofp_confere", nullptr}}, {{"nivel", "FL350"}}, AVISO_OUTRO},
      {"sem plano, com motivo e usuario",
       {{"ofp", nullptr}, {"ofp_erro", "Nenhum plano recente."}},
       {{"nivel", "—"},
        {"ci", "—"},
        {"pistas", "—"},
        {"altn", "—"},
        {"tempo", "—"},
        {"dist", "—"},
        {"pax", "—"},
        {"zfw", "—"}},
       "Nenhum plano recente."},
      {"sem plano nem motivo, com usuario",
       {{"ofp", nullptr}},
       {{"nivel", "—"}},
       "Sem plano do SimBrief."},
      {"sem plano nem usuario",
       {{"ofp", nullptr}, {"simbrief_usuario", nullptr}},
       {{"nivel", "—"}},
       "Sem plano do SimBrief." + PEDE_USUARIO},
      {"motivo e usuario vazios",
       {{"ofp", nullptr}, {"ofp_erro", ""}, {"simbrief_usuario", ""}},
       {},
       "Sem plano do SimBrief." + PEDE_USUARIO},
      {"com motivo, sem usuario",
       {{"ofp", nullptr}, {"ofp_erro", "Usuário não informado."}, {"simbrief_usuario", ""}},
       {},
       "Usuário não informado." + PEDE_USUARIO},
  };
  abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    mostrar(briefing(101, c.mudancas), false);
    for (const auto& [chave, valor] : c.valores)
      EXPECT_EQ(texto(pg().b_vals(chave)), valor) << chave;
    // Compared in every case, even when no warning is expected, so that a plan for this leg has to
    // clear the text of an earlier case.
    EXPECT_EQ(texto(pg().lbl_b_aviso()), c.aviso);
  }
}

// The fuel lines carry the plan's own unit, and the route is the plan's text between its two
// airports.
TEST_F(Briefing, CombustivelNaUnidadeDoPlanoERota) {
  struct Caso {
    const char* nome;
    Json mudancas;
    std::vector<std::string> combustivel;  // LINHAS_COMBUSTIVEL order
    std::string rota;
  };
  const std::vector<std::string> em_kg = {"200 kg",   "3.560 kg", "180 kg",   "1.150 kg",
                                          "1.120 kg", "270 kg",   "6.480 kg", "2.720 kg"};
  // The same numbers as in kilograms: the unit changes the label and the amounts are not
  // converted.
  const std::vector<std::string> em_lb = {"200 lb",   "3.560 lb", "180 lb",   "1.150 lb",
                                          "1.120 lb", "270 lb",   "6.480 lb", "2.720 lb"};
  const std::vector<std::string> tracos(8, "—");
  // Without a unit, kilograms are assumed. A missing route still joins the two airports, which
  // leaves two blanks between them, and airports missing from the plan come from the reservation.
  // With no plan at all the route is empty, not a pair of airports.
  const std::vector<Caso> casos = {
      {"kgs", {}, em_kg, "SBGR UZ24 PAI SBRJ"},
      {"LBS", {{"ofp", {{"unidade", "LBS"}}}}, em_lb, "SBGR UZ24 PAI SBRJ"},
      {"KG", {{"ofp", {{"unidade", "KG"}}}}, em_kg, "SBGR UZ24 PAI SBRJ"},
      {"sem unidade", {{"ofp", {{"unidade", nullptr}}}}, em_kg, "SBGR UZ24 PAI SBRJ"},
      {"valor ausente",
       {{"ofp", {{"combustivel", {{"extra", nullptr}, {"taxi", nullptr}}}}}},
       {"—", "3.560 kg", "180 kg", "1.150 kg", "1.120 kg", "—", "6.480 kg", "2.720 kg"},
       "SBGR UZ24 PAI SBRJ"},
      {"sem rota", {{"ofp", {{"rota", nullptr}}}}, em_kg, "SBGR  SBRJ"},
      {"pontas da reserva",
       {{"ofp", {{"origem", nullptr}, {"destino", nullptr}, {"rota", "DCT"}}}},
       em_kg,
       "SBGR DCT SBRJ"},
      {"sem plano", {{"ofp", nullptr}}, tracos, ""},
  };
  abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    mostrar(briefing(101, c.mudancas), false);
    // The expected amounts are matched by position and operator[] does not check the index, so a
    // line added to LINHAS_COMBUSTIVEL needs a new entry in each vector above.
    for (std::size_t i = 0; i < LINHAS_COMBUSTIVEL.size(); ++i)
      EXPECT_EQ(texto(pg().b_comb(LINHAS_COMBUSTIVEL[i].first)), c.combustivel[i])
          << LINHAS_COMBUSTIVEL[i].first;
    EXPECT_EQ(pg().txt_rota()->toPlainText().toStdString(), c.rota);
  }
}

TEST_F(Briefing, LinhaDoVooEDetalhe) {
  struct Caso {
    const char* nome;
    Json mudancas;
    std::string voo, detalhe;
  };
  // Local times are three hours behind UTC: 21:30Z is 18:30 BRT and 22:45Z is 19:45 BRT.
  const std::string det =
      "07/03/2025 · partida 18:30 BRT (21:30Z) · chegada 19:45 BRT (22:45Z) · PR-ZVA Airbus "
      "A320neo · "
      "1h15 de bloco · 200 nm";
  // An airport is named by "nome", then by "cidade" when the name is missing, and by its code
  // alone when neither gives a text or it isn't in the list. In the last case the local arrival
  // becomes a dash although the UTC one is known, so it is read and not computed. Its 1500 minutes
  // show as 25h00: hours do not wrap at a day.
  const std::vector<Caso> casos = {
      {"nomes da lista", {}, "ZAV1301   SBGR Guarulhos  →  SBRJ Santos Dumont", det},
      {"destino fora da lista",
       {{"aeroportos", Json::array({{{"icao", "SBGR"}, {"nome", "Guarulhos"}}})}},
       "ZAV1301   SBGR Guarulhos  →  SBRJ",
       det},
      {"cidade quando falta o nome, nome vazio",
       {{"aeroportos", Json::array({{{"icao", "SBGR"}, {"cidade", "São Paulo"}},
                                    {{"icao", "SBRJ"}, {"nome", ""}}})}},
       "ZAV1301   SBGR São Paulo  →  SBRJ",
       det},
      {"sem lista", {{"aeroportos", nullptr}}, "ZAV1301   SBGR  →  SBRJ", det},
      {"sem modelo nem chegada local, distancia ausente",
       {{"reserva",
         {{"modelo", nullptr},
          {"chegada_local", nullptr},
          {"distancia_nm", nullptr},
          {"duracao_min", 1500}}}},
       "ZAV1301   SBGR Guarulhos  →  SBRJ Santos Dumont",
       "07/03/2025 · partida 18:30 BRT (21:30Z) · chegada — (22:45Z) · PR-ZVA Airbus A320neo · "
       "25h00 de "
       "bloco · "
       "0 nm"},
  };
  abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    mostrar(briefing(101, c.mudancas), false);
    EXPECT_EQ(texto(pg().lbl_b_voo()), c.voo);
    EXPECT_EQ(texto(pg().lbl_b_det()), c.detalhe);
  }
  EXPECT_TRUE(app->sessao().briefing().has_value());
}

// A report wraps at its blanks: "-RA" never ends one line as "-" and starts the
// next with "RA", at whatever width the view takes.
TEST_F(Briefing, MetarQuebraEntreGruposNuncaDentro) {
  abrir();
  // The page has to be the visible one, since the line breaks checked below come from the layout
  // made when the view paints.
  app->ir("briefing");
  const std::string bruto =
      "METAR SBGR 072100Z 09012KT 4000 -RA BR SCT008 BKN015 -SHRA 19/18 Q1012 RMK -TSRA";
  // Hands the report straight to the page, keyed by airport code, so no fetch is involved and the
  // text stays put while the widths change.
  pg()._mostrar_metar({"SBGR"}, {{"SBGR", {{"rawOb", bruto}}}});
  QPlainTextEdit* t = pg().txt_metar();
  // U+2060 is the word joiner, an invisible character that forbids a line break where it stands.
  // The displayed text may contain it, so it is removed before comparing with the plain report.
  EXPECT_NE(t->toPlainText().remove(QChar(0x2060)).toStdString().find(bruto), std::string::npos)
      << "the report's text is whole";
  int quebras = 0;
  // Tries 104 widths, from 110 to 419 pixels, so that the breaks fall at many different places in
  // the report.
  for (int largura = 110; largura <= 420; largura += 3) {
    t->setFixedWidth(largura);
    QApplication::processEvents();
    t->viewport()->grab();  // the view lays out the blocks it paints
    for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next()) {
      // Picks the block with the raw report. The text is copied first because remove() changes the
      // string it is called on.
      if (!QString(b.text()).remove(QChar(0x2060)).contains("-RA")) continue;
      QTextLayout* l = b.layout();
      quebras += l->lineCount() - 1;
      // Stops before the last line, which ends with the block and not at a wrap.
      for (int i = 0; i + 1 < l->lineCount(); ++i) {
        QString linha = b.text().mid(l->lineAt(i).textStart(), l->lineAt(i).textLength());
        linha.remove(QChar(0x2060));
        // The blank at which a line broke still belongs to that line, so it is trimmed first; a
        // "-" left at the end would mean that a group such as "-RA" was split.
        EXPECT_FALSE(linha.trimmed().endsWith('-')) << largura << ": " << linha.toStdString();
      }
    }
  }
  // Without this the test could pass with no check made: if the text never wrapped, the inner loop
  // would have no line to look at.
  EXPECT_GT(quebras, 20) << "the widths tried wrap the report";
}

TEST_F(Briefing, TempoAgoraEmBlocos) {
  struct Caso {
    const char* nome;
    Json mudancas;  // of the briefing
    Json relatorios;
    std::string texto;
  };
  // The shape of a whole block: title, summary, raw report, and a blank line that separates it
  // from the next.
  const std::string gr =
      "Origem · SBGR\nvento 090°/12 kt · visib. 6 mi · 26°C · QNH 1012 · VFR\nMETAR SBGR 072100Z "
      "09012KT\n\n";
  // The alternate has a block of its own when there is a plan, even if it equals the destination.
  // A wind direction in text goes without the degree sign, and a missing speed drops the whole
  // wind part. Rounding is again to even (27.5 gives 28, 1013.5 gives 1014) and -0.4 shows as "0",
  // not "-0". A report without summary or raw text keeps its empty lines, unlike an airport with
  // no report, which says "sem METAR agora".
  const std::vector<Caso> casos = {
      {"um dos dois",
       {{"ofp", nullptr}},
       Json::array({relatorio("SBGR")}),
       gr + "Destino · SBRJ\nsem METAR agora\n\n"},
      {"alternado do plano",
       {},
       Json::array({relatorio("SBGR"), relatorio("SBGL", {{"rawOb", "GL"}})}),
       gr + "Destino · SBRJ\nsem METAR agora\n\nAlternado · SBGL\nvento 090°/12 kt · visib. 6 mi · "
            "26°C · QNH 1012 · VFR\nGL\n\n"},
      {"alternado igual ao destino",
       {{"ofp", {{"alternado", "SBRJ"}}}},
       Json::array({relatorio("SBRJ", {{"rawOb", "RJ"}, {"fltCat", "MVFR"}})}),
       "Origem · SBGR\nsem METAR agora\n\nDestino · SBRJ\nvento 090°/12 kt · visib. 6 mi · 26°C · "
       "QNH "
       "1012 · MVFR\nRJ\n\n"
       "Alternado · SBRJ\nvento 090°/12 kt · visib. 6 mi · 26°C · QNH 1012 · MVFR\nRJ\n\n"},
      {"vento em texto",
       {{"ofp", nullptr}},
       Json::array({relatorio("SBGR", {{"wdir", "VRB"},
                                       {"wspd", 3},
                                       {"visib", "6+"},
                                       {"temp", -0.4},
                                       {"altim", 1013.5},
                                       {"fltCat", ""}})}),
       "Origem · SBGR\nvento VRB 3 kt · visib. 6+ mi · 0°C · QNH 1014\nMETAR SBGR 072100Z "
       "09012KT\n\n"
       "Destino · SBRJ\nsem METAR agora\n\n"},
      {"sem velocidade do vento",
       {{"ofp", nullptr}},
       Json::array({relatorio("SBGR", {{"wspd", nullptr}, {"wdir", 5}, {"temp", 27.5}})}),
       "Origem · SBGR\nvisib. 6 mi · 28°C · QNH 1012 · VFR\nMETAR SBGR 072100Z 09012KT\n\nDestino "
       "· "
       "SBRJ\nsem METAR agora\n\n"},
      {"sem campos de resumo nem texto",
       {{"ofp", nullptr}},
       Json::array({{{"icaoId", "SBGR"}, {"rawOb", "METAR SBGR NIL"}}, {{"icaoId", "SBRJ"}}}),
       "Origem · SBGR\n\nMETAR SBGR NIL\n\nDestino · SBRJ\n\n\n\n"},
  };
  abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The reply has to be replaced before the briefing is shown, because showing it sends the
    // request.
    site.rota("GET /api/data/metar", c.relatorios);
    mostrar(briefing(101, c.mudancas));
    EXPECT_EQ(metar(), c.texto);
  }

  // The tags: the title in wine, bold; the summary in the soft grey; the raw text plain.
  auto formato = [&](int bloco) {
    // charFormat() describes the character before the cursor, so the cursor first steps over the
    // first one of the block.
    QTextCursor cur(pg().txt_metar()->document()->findBlockByNumber(bloco));
    cur.movePosition(QTextCursor::NextCharacter);
    return cur.charFormat();
  };
  // Puts back a full report, since the last case left one without a summary; blocks 0, 1 and 2 are
  // then the origin's title, summary and raw text.
  site.rota("GET /api/data/metar", Json::array({relatorio("SBGR")}));
  mostrar(briefing(101, {{"ofp", nullptr}}));
  EXPECT_EQ(formato(0).foreground().color(), QColor(VINHO));
  EXPECT_TRUE(formato(0).font().bold());
  EXPECT_EQ(formato(1).foreground().color(), QColor(SUAVE));
  EXPECT_EQ(formato(2).foreground().color(), QColor(TEXTO));
  EXPECT_FALSE(formato(2).font().bold());
}

TEST_F(Briefing, MetarSemChaveEFalhaSoNoCartao) {
  abrir();
  site.rota("GET /api/data/metar", Json::array({relatorio("SBGR")}));
  mostrar(briefing(101));
  // mostrar() has already waited for a weather request, so the loop has at least one to examine.
  // The site's key must not travel to this other service.
  for (const auto& p : site.pedidos()) {
    if (p.caminho == "/api/data/metar")
      EXPECT_EQ(p.autorizacao, "") << "a chave foi ao serviço de METAR";
  }

  // "Atualizar METAR" asks again; with the service down only the card says so.
  qputenv("DAREVUZE_METAR_URL", "http://127.0.0.1:9");
  // Nothing is expected to listen on this local port, so the connection fails at once. The new
  // address takes effect without reopening the window because it is read again for the fetch.
  QTest::mouseClick(pg().bt_metar(), Qt::LeftButton);
  // Checked right after the click, with no wait: the button is disabled and the text replaced
  // before the fetch can answer, which prevents a second click from starting another one.
  EXPECT_FALSE(pg().bt_metar()->habilitado());
  EXPECT_EQ(metar(), "Buscando o tempo atual…");
  ESPERAR_IGUAL(metar(), SEM_METAR, 5000);
  EXPECT_TRUE(pg().bt_metar()->habilitado());
  EXPECT_TRUE(dialogos->caixas.empty());
  bool logado = false;
  // rfind() with position 0 tests for a prefix. The failure leaves an error line in the log
  // although no box opens.
  for (const auto& l : linhas_log()) logado = logado || l.rfind("Erro: ", 0) == 0;
  EXPECT_TRUE(logado);
}

TEST_F(Briefing, ListaDeReservas) {
  // The second is leg 2 of 3, which adds "(2/3)" to its text; the third differs in origin and
  // date, so all three texts are distinct and the choice can be followed by its text.
  const Json tres =
      Json::array({reserva(101, "ZAV1204"), reserva(102, "ZAV3310", {{"pernas", 3}, {"perna", 2}}),
                   reserva(103, "ZAV0907", {{"origem", "SBPA"}, {"data_voo", "2025-03-09"}})});
  abrir();
  QComboBox* cb = pg().cb_brief();
  EXPECT_EQ(cb->currentIndex(), -1);
  // Delivers a profile directly to the session, as a finished connection would, without any
  // request.
  app->sessao()._conectado(site::ler_perfil(perfil(tres)));
  ASSERT_EQ(cb->count(), 3);
  EXPECT_EQ(cb->itemText(0), "ZAV1204  SBGR → SBRJ  ·  07/03/2025 18:30 BRT");
  EXPECT_EQ(cb->itemText(1), "ZAV3310 (2/3)  SBGR → SBRJ  ·  07/03/2025 18:30 BRT");
  EXPECT_EQ(cb->itemText(2), "ZAV0907  SBPA → SBRJ  ·  09/03/2025 18:30 BRT");
  EXPECT_EQ(cb->currentIndex(), 0);

  // The chosen text survives a reload that keeps it, even at another position.
  cb->setCurrentIndex(2);
  // The list shrinks to two and the chosen reservation moves from position 2 to 0. Keeping the
  // index would point outside the list, so the choice has to be found again by its text.
  app->sessao()._conectado(site::ler_perfil(perfil(Json::array({tres[2], tres[0]}))));
  EXPECT_EQ(cb->currentIndex(), 0);
  EXPECT_EQ(cb->currentText(), "ZAV0907  SBPA → SBRJ  ·  09/03/2025 18:30 BRT");
  ASSERT_TRUE(pg()._reserva_do_combo().has_value());
  EXPECT_EQ(pg()._reserva_do_combo()->numero, "ZAV0907");

  // When it disappears, the first is chosen; with none, nothing.
  app->sessao()._conectado(site::ler_perfil(perfil(Json::array({tres[1], tres[0]}))));
  EXPECT_EQ(cb->currentIndex(), 0);
  EXPECT_EQ(pg()._reserva_do_combo()->numero, "ZAV3310");
  app->sessao()._conectado(site::ler_perfil(perfil()));
  EXPECT_EQ(cb->currentIndex(), -1);
  EXPECT_FALSE(pg()._reserva_do_combo().has_value());
}

// A site whose briefing replies wait for the test to let them go.
class SiteComPortao {
 public:
  SiteComPortao() {
    // One handler answers all GETs, on the server's threads. The path is recorded before the wait,
    // so a test can see that a request arrived while its reply is still held back.
    srv_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock l(m_);
      pedidos_.push_back(req.path);
      if (req.path.rfind("/api/acars/briefing/", 0) == 0) {
        // Waiting releases the mutex, so other requests and the test itself can go on. An open
        // gate stays open: later briefings are answered without a stop until abrir(false).
        cv_.wait(l, [&] { return aberto_ || parando_; });
        // The prefix "/api/acars/briefing/" is 20 characters long, so the rest is the
        // reservation's id; the reply is built from it, and asking for 103 yields ZAV1303.
        res.set_content(briefing(std::stoi(req.path.substr(20))).dump(), "application/json");
        return;
      }
      const auto it = rotas_.find(req.path);
      res.status = it == rotas_.end() ? 404 : 200;
      res.set_content(it == rotas_.end() ? "{}" : it->second.dump(), "application/json");
    });
    // Created last, so that the handler is registered before the server can be reached.
    rede_.emplace(srv_);
  }
  // Wakes the held replies before the server is taken down; a handler still asleep would otherwise
  // stand in the way of the shutdown and go on using the mutex and the condition variable.
  ~SiteComPortao() {
    {
      std::lock_guard l(m_);
      parando_ = true;
    }
    cv_.notify_all();
    rede_.reset();
  }
  std::string url() const { return rede_->url(); }
  void rota(const std::string& caminho, const Json& j) {
    std::lock_guard l(m_);
    rotas_[caminho] = j;
  }
  void abrir(bool sim = true) {
    {
      // The flag changes under the mutex so that a handler which has just found the gate closed
      // can't miss the notification before it falls asleep.
      std::lock_guard l(m_);
      aberto_ = sim;
    }
    cv_.notify_all();
  }
  // The ids asked for, in order of arrival, as a copy, because the server's threads may add to the
  // list at any moment.
  std::vector<std::string> briefings() const {
    std::lock_guard l(m_);
    std::vector<std::string> r;
    for (const auto& p : pedidos_)
      if (p.rfind("/api/acars/briefing/", 0) == 0) r.push_back(p.substr(20));
    return r;
  }

 private:
  httplib::Server srv_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool aberto_ = false, parando_ = false;
  std::map<std::string, Json> rotas_;
  std::vector<std::string> pedidos_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
};

class BriefingCarregando : public Briefing {
 protected:
  void SetUp() override {
    Briefing::SetUp();
    lento.rota("/api/acars/eu",
               perfil(Json::array(
                   {reserva(101, "ZAV1301"), reserva(102, "ZAV1302"), reserva(103, "ZAV1303")})));
    lento.rota("/api/aeroportos", Json::array());
    lento.rota("/api/data/metar", Json::array());
    // Replaces the address set by the base SetUp(), so the weather also comes from this site. The
    // routes and the configuration must be ready before abrir(), since the window connects with
    // them when it opens.
    qputenv("DAREVUZE_METAR_URL", QByteArray::fromStdString(lento.url()));
    gravar_cfg({{"url", lento.url()}, {"chave", "chave-boa"}});
    abrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessao().perfil().has_value(); }, 5000));
  }
  void TearDown() override {
    // Lets any held reply go before the window is torn down, so that no call is left waiting on a
    // closed gate.
    lento.abrir();
    Briefing::TearDown();
  }
  void escolher(int i) {
    pg().cb_brief()->setCurrentIndex(i);
    // QComboBox emits activated() for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand to imitate one.
    emit pg().cb_brief()->activated(i);
  }
  SiteComPortao lento;
};

TEST_F(BriefingCarregando, UmPedidoPorVezEOUltimoEscolhidoFica) {
  // Opening the page is enough to load the chosen reservation, which is the first one, 101.
  app->ir("briefing");
  ESPERAR_IGUAL(lento.briefings().size(), 1u, 5000);
  EXPECT_EQ(lento.briefings()[0], "101");
  EXPECT_EQ(texto(pg().lbl_b_aviso()), "Buscando o plano no SimBrief…");
  EXPECT_FALSE(pg().bt_atualizar()->habilitado());

  // Two more choices while the first runs: nothing new goes out yet.
  const int tarefas = app->tarefas_em_curso();
  escolher(1);
  escolher(2);
  // Comparing the number of running tasks shows at once that nothing started; the list of requests
  // alone could just be late.
  EXPECT_EQ(app->tarefas_em_curso(), tarefas) << "no call started";
  EXPECT_EQ(lento.briefings(), std::vector<std::string>{"101"});

  // The first reply is no longer wanted; only the last choice is asked and shown.
  lento.abrir();
  ESPERAR_QUE(app->sessao().briefing().has_value(), 5000);
  // 102 was replaced by 103 before the first call ended, so it is skipped altogether, and the
  // reply for 101 is dropped without reaching the session.
  EXPECT_EQ(lento.briefings(), (std::vector<std::string>{"101", "103"}));
  EXPECT_EQ(app->sessao().briefing()->reserva.numero, "ZAV1303");
  EXPECT_EQ(texto(pg().lbl_b_voo()).substr(0, 7), "ZAV1303");
  EXPECT_EQ(pg().cb_brief()->currentIndex(), 2);
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());

  // The page already shows a briefing: choosing it again loads nothing.
  app->ir("inicio");
  app->ir("briefing");
  // Waits for any call to end, so that an unwanted third request would have been counted by the
  // next check.
  esperar_tarefas();
  EXPECT_EQ(lento.briefings().size(), 2u);

  // "Atualizar" asks for the reservation of the combo box.
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  ESPERAR_IGUAL(lento.briefings().size(), 3u, 5000);
  EXPECT_EQ(lento.briefings()[2], "103");
}

TEST_F(BriefingCarregando, BotaoDaPaginaInicialCarregaASelecionadaUmaVez) {
  lento.abrir();
  // The row chosen is not the first. If opening the page loaded the combo box's old choice before
  // the button moved it, a request for 101 would appear in the list checked at the end.
  app->inicio()->tabela()->selecionar("102");
  QTest::mouseClick(app->inicio()->bt_briefing(), Qt::LeftButton);
  EXPECT_EQ(app->pagina_atual(), "briefing");
  ESPERAR_QUE(app->sessao().briefing().has_value(), 5000);
  EXPECT_EQ(app->sessao().briefing()->reserva.numero, "ZAV1302");
  EXPECT_EQ(pg().cb_brief()->currentIndex(), 1);
  esperar_tarefas();
  EXPECT_EQ(lento.briefings(), std::vector<std::string>{"102"});
}

TEST_F(Briefing, SemConexaoOuSemReservas) {
  abrir();
  // The session gets a reservation while it has no address or key, so the page has something to
  // name but nowhere to ask.
  app->sessao()._conectado(site::ler_perfil(perfil(Json::array({reserva(101, "ZAV1204")}))));
  // Signed out: nothing is asked.
  pg().carregar_briefing();
  EXPECT_EQ(texto(pg().lbl_b_voo()), "ZAV1204   SBGR → SBRJ") << "the chosen one, named";
  EXPECT_EQ(texto(pg().lbl_b_aviso()), "");

  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  app->sessao().definir_cfg("url", site.url());
  app->sessao().definir_cfg("chave", "chave-boa");
  app->sessao().conectar();
  // The session still holds the earlier reservation, so an empty list marks the arrival of the new
  // profile.
  ESPERAR_QUE(app->sessao().reservas().empty(), 5000);
  app->ir("briefing");
  EXPECT_EQ(texto(pg().lbl_b_voo()), "Nenhuma reserva.");
  EXPECT_EQ(texto(pg().lbl_b_det()), "Reserve um voo para ver o briefing.");
  esperar_tarefas();
  // Covers the whole test: neither the signed-out load nor the page without reservations may have
  // asked for a briefing.
  for (const auto& p : site.pedidos())
    EXPECT_EQ(p.caminho.rfind("/api/acars/briefing/", 0), std::string::npos);
}

TEST_F(Briefing, RespostaSemCampoObrigatorioVaiParaACaixaDeErro) {
  Json b = briefing(101);
  // The reader requires this field, and its error names the full path inside the reply.
  b["reserva"].erase("chegada_utc");
  site.rota("GET /api/acars/briefing/101", b);
  conectado(perfil(Json::array({reserva(101, "ZAV1301")})));
  app->ir("briefing");
  ESPERAR_IGUAL(dialogos->caixas.size(), 1u, 5000);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto, "Resposta do site sem o campo \"reserva.chegada_utc\".");
  EXPECT_FALSE(app->sessao().briefing().has_value());
  EXPECT_EQ(texto(pg().lbl_b_aviso()), "Buscando o plano no SimBrief…");
  // The button must come back after a failure too, or the pilot could not ask again.
  EXPECT_TRUE(pg().bt_atualizar()->habilitado());

  // The pump goes on: the next good reply is shown.
  site.rota("GET /api/acars/briefing/101", briefing(101));
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  ESPERAR_QUE(app->sessao().briefing().has_value(), 5000);
  EXPECT_EQ(texto(pg().lbl_b_aviso()), "");
}

class SimBrief : public Briefing {
 protected:
  // Lives as long as the test, so the links are caught from before the window opens.
  Navegador navegador;
};

TEST_F(SimBrief, AbreAReservaDoBriefingOuDaLista) {
  // Chosen so that each derived part of the link is visible: 09:05 gives deph=9 and depm=5 without
  // padding, 95 minutes give steh=1 and stem=35, and id 57 gives static_id=ZAV_R57.
  const Json exemplo =
      reserva(57, "ZAV1234", {{"partida_utc", "2025-03-07 09:05:00"}, {"duracao_min", 95}});
  abrir();
  app->sessao()._conectado(
      site::ler_perfil(perfil(Json::array({reserva(101, "ZAV1204"), exemplo}))));

  // No briefing yet: the reservation of the combo box.
  pg().cb_brief()->setCurrentIndex(1);
  QTest::mouseClick(pg().bt_simbrief(), Qt::LeftButton);
  ASSERT_EQ(navegador.abertos.size(), 1u);
  const QUrl u = navegador.abertos[0];
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.path(), "/options/custom");
  // Compared in encoded form, as the browser would receive it, with "+" for the blanks of the
  // remark; the order of the parameters counts too.
  EXPECT_EQ(u.query(QUrl::FullyEncoded).toStdString(),
            "airline=ZAV&fltnum=1234&callsign=ZAV1234&type=A20N&reg=PR-ZVA&orig=SBGR&dest=SBRJ&"
            "date=07MAR25"
            "&deph=9&depm=5&steh=1&stem=35&static_id=ZAV_R57&units=KGS&planformat=LIDO&navlog=1&"
            "maps=detail"
            "&notams=1&manualrmk=RAZURAD+LINHAS+AEREAS+-+DESPACHO+OPERACIONAL+ZAV+OCC+RECIFE");
  EXPECT_EQ(linhas_log().back(), SIMBRIEF_ABERTO);

  // With a briefing shown, its reservation, whatever the combo box says.
  mostrar(briefing(101));
  QTest::mouseClick(pg().bt_simbrief(), Qt::LeftButton);
  ASSERT_EQ(navegador.abertos.size(), 2u);
  // The "&" on both sides makes the match exact, so a longer id such as 1010 would not pass for
  // 101.
  EXPECT_TRUE(navegador.abertos[1].query(QUrl::FullyEncoded).contains("&static_id=ZAV_R101&"));
  EXPECT_TRUE(dialogos->caixas.empty());
}

TEST_F(SimBrief, SemReservaOuPartidaForaDoPadraoNaoAbre) {
  abrir();
  QTest::mouseClick(pg().bt_simbrief(), Qt::LeftButton);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "info");
  EXPECT_EQ(dialogos->caixas[0].texto, "Escolha uma reserva.");

  // The departure is written day first, not as "2025-03-07 21:30:00", so no date or hour can be
  // taken from it for the link.
  app->sessao()._conectado(site::ler_perfil(
      perfil(Json::array({reserva(101, "ZAV1204", {{"partida_utc", "07/03/2025 21:30"}})}))));
  QTest::mouseClick(pg().bt_simbrief(), Qt::LeftButton);
  // The boxes accumulate over the test, so the new one is at index 1.
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[1].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[1].texto,
            "A reserva ZAV1204 tem um horário de partida inválido (\"07/03/2025 21:30\").");
  EXPECT_TRUE(
      no_log("Erro: A reserva ZAV1204 tem um horário de partida inválido (\"07/03/2025 21:30\")."));
  // Holds for both attempts: the reservation and its departure are checked before anything is
  // handed to the browser.
  EXPECT_TRUE(navegador.abertos.empty());
}

}  // namespace
}  // namespace darevuze::ui::teste

#include "briefing_test.moc"
