/*
 * Exercises the start page: reservations table, next-flight card, career card and action buttons,
 * against a test site and scripted dialogs. A profile goes in as JSON, through conectado or
 * straight into the session's _conectado, and the result is read back from the widgets. Replies
 * come later than the click that asks for them, so a check on a reply waits for its effect, and a
 * check that nothing was sent first lets the tasks finish. Routes must be in place before the
 * click that uses them.
 */
#include <QLabel>

#include "apoio.h"
#include "flight/voo.h"
#include "sources/fontes.h"
#include "ui/kit/barra.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_inicio.h"

namespace darevuze::ui::teste {
namespace {

// Compared whole with the card's text once the list is empty, dash included, so a new wording on
// the page must be repeated here.
const std::string NENHUMA = "Nenhuma reserva — escolha um voo em Reservar.";

// Needs no window: a failure here points at reading or formatting the reservation, not at the
// widgets.
TEST(TextosDaReserva, CelulasECartao) {
  struct Caso {
    const char* nome;
    // Laid over the default reservation. An empty modelo still gives Airbus A320neo, while type
    // E195 with a null modelo shows the bare code. Null or empty cities drop out, leaving SBGR →
    // SBRJ.
    Json extra;
    // voo gains the leg on trips of several legs: pernas 3 with perna 2 gives "ZAV1204  2/3",
    // pernas 1 the plain number. titulo leaves the leg out and puts two spaces around the arrow
    // where trecho puts one.
    std::string voo, trecho, aviao, titulo, detalhe;
  };
  // The figures in detalhe tie together: 18:30 BRT is 21:30Z, and 75 minutes later is 19:45, shown
  // as 1h15. 1500 minutes gives 25h00, as hours run on past 24. A 23:05 departure is 02:05Z on the
  // 8th, yet the date stays 07/03, the local day. 1235.5 nm rounds to 1.236, the dot marking
  // thousands; a null distance prints 0 nm and a null arrival a dash.
  const std::vector<Caso> casos = {
      {"perna unica", Json::object(), "ZAV1204", "SBGR São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA Airbus A320neo", "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro",
       "07/03/2025 · partida 18:30 BRT · 21:30Z · chegada 19:45 BRT · PR-ZVA Airbus A320neo · 1h15 "
       "· "
       "200 nm"},
      {"perna de tres, sem modelo nem cidades",
       {{"pernas", 3},
        {"perna", 2},
        {"modelo", ""},
        {"cidade_origem", nullptr},
        {"cidade_destino", ""}},
       "ZAV1204  2/3",
       "SBGR → SBRJ",
       "PR-ZVA Airbus A320neo",
       "ZAV1204   SBGR  →  SBRJ",
       "07/03/2025 · partida 18:30 BRT · 21:30Z · chegada 19:45 BRT · PR-ZVA Airbus A320neo · 1h15 "
       "· "
       "200 nm"},
      {"pernas 1 com perna",
       {{"pernas", 1}, {"perna", 1}},
       "ZAV1204",
       "SBGR São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA Airbus A320neo",
       "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro",
       "07/03/2025 · partida 18:30 BRT · 21:30Z · chegada 19:45 BRT · PR-ZVA Airbus A320neo · 1h15 "
       "· "
       "200 nm"},
      {"tipo fora da tabela, sem chegada nem distancia",
       {{"modelo", nullptr},
        {"icao_tipo", "E195"},
        {"chegada_local", nullptr},
        {"distancia_nm", nullptr},
        {"duracao_min", 1500},
        {"partida_utc", "2025-03-08 02:05:00"},
        {"partida_local", "23:05"}},
       "ZAV1204",
       "SBGR São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA E195",
       "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro",
       "07/03/2025 · partida 23:05 BRT · 02:05Z · chegada — · PR-ZVA E195 · 25h00 · 0 nm"},
      {"distancia com milhar",
       {{"distancia_nm", 1235.5}},
       "ZAV1204",
       "SBGR São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA Airbus A320neo",
       "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro",
       "07/03/2025 · partida 18:30 BRT · 21:30Z · chegada 19:45 BRT · PR-ZVA Airbus A320neo · 1h15 "
       "· "
       "1.236 nm"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const Json j = reserva(101, "ZAV1204", c.extra);
    const auto t = textos_reserva(site::ler_reserva(j, site::OrigemReserva::perfil));
    EXPECT_EQ(t.voo, c.voo);
    EXPECT_EQ(t.trecho, c.trecho);
    EXPECT_EQ(t.aviao, c.aviao);
    EXPECT_EQ(t.titulo, c.titulo);
    EXPECT_EQ(t.detalhe, c.detalhe);
  }
  // These three strings are not part of the table above, so the default reservation covers them
  // once. partida joins local time and UTC in one text.
  const auto t = textos_reserva(site::ler_reserva(reserva(1, "ZAV1"), site::OrigemReserva::perfil));
  EXPECT_EQ(t.partida, "18:30 BRT · 21:30Z");
  EXPECT_EQ(t.data, "07/03/2025");
  EXPECT_EQ(t.tempo, "1h15");
}

// Both helpers go through app, so a test must call abrir or conectado before using them.
class Inicio : public Janela {
 protected:
  // Looked up at each call because a test may rebuild app; a reference kept across app.reset()
  // would dangle.
  PaginaInicio& pg() { return *app->inicio(); }
  QString card() { return pg().proximo()->text(); }
};

TEST_F(Inicio, TabelaECartaoDoProximoVoo) {
  // The three departures are equal, so the order of the list decides which is next. Changing
  // origem to SBPA leaves the default city in place, hence "SBPA São Paulo": the city is a field
  // of the reservation, not derived from the code.
  const Json lista =
      Json::array({reserva(101, "ZAV1204"),
                   reserva(102, "ZAV3310", {{"pernas", 3}, {"perna", 2}, {"modelo", ""}}),
                   reserva(103, "ZAV0907", {{"origem", "SBPA"}})});
  conectado(perfil(lista));
  Tabela* t = pg().tabela();
  ASSERT_EQ(t->linhas(), 3);
  const std::vector<std::vector<QString>> esperadas = {
      {"101", "ZAV1204", "07/03/2025", "18:30 BRT · 21:30Z", "SBGR São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA Airbus A320neo", "1h15"},
      {"102", "ZAV3310  2/3", "07/03/2025", "18:30 BRT · 21:30Z",
       "SBGR São Paulo → SBRJ Rio de Janeiro", "PR-ZVA Airbus A320neo", "1h15"},
      {"103", "ZAV0907", "07/03/2025", "18:30 BRT · 21:30Z", "SBPA São Paulo → SBRJ Rio de Janeiro",
       "PR-ZVA Airbus A320neo", "1h15"},
  };
  // The order must follow esperadas, shifted by one because index 0 there is the row id: for c =
  // 2, partida is compared with item 3, "18:30 BRT · 21:30Z".
  const char* chaves[] = {"voo", "data", "partida", "trecho", "aviao", "tempo"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->id(i), esperadas[i][0]);
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(t->celula(i, chaves[c]), esperadas[i][c + 1]) << chaves[c];
    // Rows count from zero here: row 1 carries the tag, rows 0 and 2 carry none.
    EXPECT_EQ(t->tags(i), i % 2 == 1 ? QStringList{"par"} : QStringList{});
  }
  EXPECT_EQ(t->headerItem()->text(2), "Partida");
  EXPECT_EQ(t->columnCount(), 6);

  // Nothing was clicked yet, so loading the profile made this selection. The ASSERT protects the
  // dereference that follows.
  ASSERT_TRUE(t->selecionado().has_value());
  EXPECT_EQ(*t->selecionado(), "101");
  EXPECT_EQ(card(), "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro");

  EXPECT_TRUE(pg().selecionada()->isHidden()) << "the next flight is the selected one";
  t->selecionar("102");
  // Same departure: the next flight stays the first; the selected one is said apart.
  EXPECT_EQ(card(), "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro");
  EXPECT_TRUE(pg().detalhe()->text().contains("· PR-ZVA Airbus A320neo ·"))
      << pg().detalhe()->text().toStdString();
  EXPECT_FALSE(pg().selecionada()->isHidden());
  // rfind with position 0 can match at the very start or not at all, so a result of 0 means
  // "begins with".
  EXPECT_EQ(
      pg().selecionada()->text().toStdString().rfind("Selecionado: ZAV3310  2/3 · 07/03/2025 ·", 0),
      0u)
      << pg().selecionada()->text().toStdString();
  // The reservation to act on follows the selected row, not the card, which still shows ZAV1204.
  ASSERT_TRUE(pg()._reserva_sel().has_value());
  EXPECT_EQ(pg()._reserva_sel()->numero, "ZAV3310");

  // A refresh selects the first row again.
  QTest::mouseClick(pg().bt_atualizar(), Qt::LeftButton);
  // Connecting made the first GET, the click makes the second. Row 102 was selected until now, so
  // the wait for 101 cannot be met by the old selection.
  ESPERAR_IGUAL(site.contar("GET", "/api/acars/eu"), 2, 5000);
  ESPERAR_IGUAL(t->selecionado().value_or(QString()), QString("101"), 5000);
  EXPECT_EQ(card(), "ZAV1204   SBGR São Paulo  →  SBRJ Rio de Janeiro");

  QTest::mouseClick(pg().bt_briefing(), Qt::LeftButton);
  EXPECT_EQ(app->pagina_atual(), "briefing");
}

// "Próximo voo" is the earliest departure, whatever the site's order; it is the
// row selected after a refresh.
TEST_F(Inicio, ProximoVooEOQueParteAntes) {
  // The list puts the later flight first: 101 leaves on 7 March, 102 on 6 March at 13:00Z. The
  // date, UTC and local fields change together so that they still describe one moment.
  const Json lista =
      Json::array({reserva(101, "ZAV1204"), reserva(102, "ZAV0907",
                                                    {{"data_voo", "2025-03-06"},
                                                     {"partida_utc", "2025-03-06 13:00:00"},
                                                     {"partida_local", "10:00"}})});
  conectado(perfil(lista));
  // The trailing spaces are part of the check: a longer number that begins with ZAV0907 would not
  // match.
  EXPECT_EQ(card().toStdString().rfind("ZAV0907   ", 0), 0u) << card().toStdString();
  EXPECT_EQ(pg().tabela()->selecionado().value_or(""), "102");
  EXPECT_TRUE(pg().selecionada()->isHidden());
  pg().tabela()->selecionar("101");
  EXPECT_EQ(card().toStdString().rfind("ZAV0907   ", 0), 0u);
  EXPECT_EQ(
      pg().selecionada()->text().toStdString().rfind("Selecionado: ZAV1204 · 07/03/2025 ·", 0), 0u)
      << pg().selecionada()->text().toStdString();
  ASSERT_TRUE(pg()._reserva_sel().has_value());
  EXPECT_EQ(pg()._reserva_sel()->numero, "ZAV1204") << "the flight starts from the selected one";
}

TEST_F(Inicio, PerfilSemReservasEsvaziaTudo) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  ASSERT_EQ(pg().tabela()->linhas(), 1);
  EXPECT_TRUE(pg().bt_iniciar()->habilitado());
  // Hands the session an empty profile without a request. What the page derived from the earlier
  // list has to go with it: rows, selection, card, detail and the readiness of the start button.
  a.sessao()._conectado(site::ler_perfil(perfil()));
  EXPECT_EQ(pg().tabela()->linhas(), 0);
  EXPECT_FALSE(pg().bt_iniciar()->habilitado()) << "nothing to fly: it does not look ready";
  EXPECT_FALSE(pg().tabela()->selecionado().has_value());
  EXPECT_FALSE(pg()._reserva_sel().has_value());
  EXPECT_EQ(card().toStdString(), NENHUMA);
  EXPECT_EQ(pg().detalhe()->text(), "");
  // The noun follows the count, "0 reservas" but "1 reserva". The second line checked dates from
  // the first connection.
  EXPECT_TRUE(no_log("Conectado como ZIV001. 0 reservas."));
  EXPECT_TRUE(no_log("Conectado como ZIV001. 1 reserva."));
}

TEST_F(Inicio, CartaoDaCarreiraEContadores) {
  struct Caso {
    const char* nome;
    Json extra;
    std::string linha;
    double barra;
    std::string horas, voos;
  };
  // The bar is the hours flown over the hours needed, held at 1: 12.5 / 50 gives 0.25, 10 / 50
  // gives 0.2, 60 / 50 stops at 1.0. A need of zero hours counts as reached instead of being
  // divided by, and having no next rank also fills the bar. Missing hours print 0h00, missing
  // flights a dash.
  const std::vector<Caso> casos = {
      {"um quarto", Json::object(), "12h30 de 50h00 para Comandante", 0.25, "12h30", "7"},
      {"passou do necessario",
       {{"horas", 60}},
       "60h00 de 50h00 para Comandante",
       1.0,
       "60h00",
       "7"},
      {"proxima com zero horas",
       {{"proxima_patente", {{"nome", "Comandante"}, {"horas", 0}}}},
       "12h30 de 0h00 para Comandante",
       1.0,
       "12h30",
       "7"},
      {"necessario com decimal",
       {{"proxima_patente", {{"nome", "Comandante"}, {"horas", 50.0}}}, {"horas", 10.0}},
       "10h00 de 50h00 para Comandante",
       0.2,
       "10h00",
       "7"},
      {"patente maxima",
       {{"proxima_patente", nullptr}},
       "Patente máxima (ou definida pela administração)",
       1.0,
       "12h30",
       "7"},
      {"sem horas nem voos",
       {{"horas", nullptr}, {"voos_aprovados", nullptr}},
       "0h00 de 50h00 para Comandante",
       0.0,
       "0h00",
       "—"},
      {"voos como texto",
       {{"voos_aprovados", "12"}},
       "12h30 de 50h00 para Comandante",
       0.25,
       "12h30",
       "12"},
  };
  // One window serves all the rows, so each profile must overwrite what the last one left: after
  // "patente maxima" the bar has to fall from 1.0 back to 0.0.
  abrir();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Json p = perfil(Json::array(), c.extra);
    // In this one row the null keys are removed, so the reader meets fields that are absent.
    // Elsewhere a null stays, since a null proxima_patente is what that row tests.
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
      if (it.value().is_null() && std::string(c.nome) == "sem horas nem voos") p.erase(it.key());
    app->sessao()._conectado(site::ler_perfil(p));
    EXPECT_EQ(pg().patente()->text(), "Primeira Oficial");
    EXPECT_EQ(pg().progresso()->text().toStdString(), c.linha);
    EXPECT_DOUBLE_EQ(pg().barra()->valor(), c.barra);
    EXPECT_EQ(pg().horas()->text().toStdString(), c.horas);
    EXPECT_EQ(pg().voos()->text().toStdString(), c.voos);
  }
  // Null as sent, not only absent.
  app->sessao()._conectado(
      site::ler_perfil(perfil(Json::array(), {{"horas", nullptr}, {"voos_aprovados", nullptr}})));
  EXPECT_EQ(pg().horas()->text(), "0h00");
  EXPECT_EQ(pg().voos()->text(), "—");
}

TEST_F(Inicio, CancelarReserva) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204"), reserva(102, "ZAV3310")})));
  // The second route replaces the profile before any click, so the reload that follows the
  // cancellation finds 102 alone.
  site.rota("DELETE /api/acars/reservas/101", Json::object());
  site.rota("GET /api/acars/eu", perfil(Json::array({reserva(102, "ZAV3310")})));

  // Answering no sends nothing.
  dialogos->respostas = {false};
  QTest::mouseClick(pg().bt_cancelar(), Qt::LeftButton);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "pergunta");
  EXPECT_EQ(dialogos->caixas[0].texto, "Cancelar a reserva do ZAV1204 SBGR → SBRJ?");
  // Without this wait a DELETE still on its way would be missed, and the zero would prove nothing.
  esperar_tarefas();
  EXPECT_EQ(site.contar("DELETE", "/api/acars/reservas/101"), 0);

  // Yes: the call, the log line, and a fresh profile refills the table.
  QTest::mouseClick(pg().bt_cancelar(), Qt::LeftButton);
  ESPERAR_QUE(no_log("Reserva do ZAV1204 cancelada."), 5000);
  EXPECT_EQ(site.contar("DELETE", "/api/acars/reservas/101"), 1);
  ESPERAR_IGUAL(pg().tabela()->linhas(), 1, 5000);
  EXPECT_EQ(pg().tabela()->id(0), "102");
  EXPECT_EQ(a.sessao().reservas().size(), 1u);
}

TEST_F(Inicio, CancelarFalhaOuRecusado) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  // The erro field of the reply is the text that reaches both the log and the error box.
  site.rota("DELETE /api/acars/reservas/101", Resposta{409, R"({"erro":"Reserva já voada."})"});
  QTest::mouseClick(pg().bt_cancelar(), Qt::LeftButton);
  ESPERAR_QUE(no_log("Erro: Reserva já voada."), 5000);
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[1].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[1].texto, "Reserva já voada.");
  EXPECT_EQ(pg().tabela()->linhas(), 1);
  // A refused cancellation does not reload: the one profile request is that of connecting.
  EXPECT_EQ(site.contar("GET", "/api/acars/eu"), 1);

  // A flight in progress: the button is off and does nothing; then no selection.
  voo_parado(a);
  // Clearing here means that the single box found at the end belongs to the call without a
  // selection, so the call made during the flight opened none.
  dialogos->caixas.clear();
  EXPECT_FALSE(pg().bt_cancelar()->habilitado());
  // Called directly because a disabled button ignores the click and would leave the method's own
  // check untried.
  pg().cancelar_reserva();
  a.controle()._fim_voo();
  EXPECT_TRUE(pg().bt_cancelar()->habilitado());
  pg().tabela()->clearSelection();
  pg().cancelar_reserva();
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].texto, "Escolha a reserva que quer cancelar.");
  EXPECT_EQ(dialogos->caixas[0].tipo, "info");
  esperar_tarefas();
  EXPECT_EQ(site.contar("DELETE", "/api/acars/reservas/101"), 1);
}

struct CasoBotao {
  const char* nome;
  // A member pointer, not a Botao*, because the page is rebuilt for each row; it is resolved once
  // that row's window is open.
  Botao* (PaginaInicio::*botao)() const;
  std::string metodo, caminho;  // the call the button starts
  int status;                   // its reply
};

// A button that starts a call stays off until the call's reply, ok or not;
// meanwhile neither a click nor its own action starts a second call.
TEST_F(Inicio, BotoesDesligadosDuranteAChamada) {
  const std::vector<CasoBotao> casos = {
      {"cancelar", &PaginaInicio::bt_cancelar, "DELETE", "/api/acars/reservas/101", 200},
      {"cancelar que falha", &PaginaInicio::bt_cancelar, "DELETE", "/api/acars/reservas/101", 409},
      {"atualizar", &PaginaInicio::bt_atualizar, "GET", "/api/acars/eu", 200},
      {"atualizar que falha", &PaginaInicio::bt_atualizar, "GET", "/api/acars/eu", 500},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const Json p = perfil(Json::array({reserva(101, "ZAV1204")}));
    conectado(p);
    // The outer parentheses are required: a call binds tighter than .*, so without them c.botao
    // itself would be called.
    Botao* bt = (pg().*c.botao)();
    ASSERT_TRUE(bt->habilitado());
    // Read after connecting, which sends a GET of its own to the same path. The counts run on from
    // row to row, hence a difference and not a fixed number.
    const int antes = site.contar(c.metodo, c.caminho);
    // Set after connecting, so that the 409 or 500 meets the button's call and not the first
    // profile load.
    site.rota(
        c.metodo + " " + c.caminho,
        Resposta{c.status,
                 c.status == 200 ? (c.metodo == "GET" ? p.dump() : "{}") : R"({"erro":"Não deu."})",
                 500});
    QTest::mouseClick(bt, Qt::LeftButton);
    EXPECT_FALSE(bt->habilitado());
    QTest::mouseClick(bt, Qt::LeftButton);
    bt->acionar();
    // The page's method does not pass through the button, so it needs its own guard against a
    // second call.
    if (c.metodo == "DELETE") pg().cancelar_reserva();
    ESPERAR_QUE(bt->habilitado(), 5000);
    EXPECT_EQ(site.contar(c.metodo, c.caminho), antes + 1);
    // A cancellation reloads the profile, which keeps "Atualizar" off meanwhile.
    ESPERAR_QUE(pg().bt_atualizar()->habilitado(), 5000);
    app.reset();
  }
}

// A task keeps the site client of its start: signing out meanwhile neither
// changes the key it sends nor loses its reply.
TEST_F(Inicio, TarefaGuardaOSiteDeQuandoComecou) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  site.rota("DELETE /api/acars/reservas/101", Resposta{200, "{}", 400});
  QTest::mouseClick(pg().bt_cancelar(), Qt::LeftButton);
  a.sair_conta();
  EXPECT_FALSE(a.sessao().site());
  ESPERAR_QUE(no_log("Reserva do ZAV1204 cancelada."), 5000);
  std::string autorizacao;
  // If no DELETE was recorded, autorizacao stays empty and the comparison below fails.
  for (const auto& p : site.pedidos())
    if (p.metodo == "DELETE") autorizacao = p.autorizacao;
  EXPECT_EQ(autorizacao, "Bearer chave-boa");
  // The reload that follows finds no key: the login screen stays.
  esperar_tarefas();
  EXPECT_EQ(a.tela(), "login");
  EXPECT_EQ(site.contar("GET", "/api/acars/eu"), 1);
  // The cancel question is the one box: the reload that could not run raises no error.
  EXPECT_TRUE(dialogos->caixas.size() == 1u && dialogos->caixas[0].tipo == "pergunta");
}

// While a flight starts or flies its reservation is taken: "Cancelar reserva" is
// off, and a question asked before the start is asked about again after it.
TEST_F(Inicio, CancelarReservaRecusadoEnquantoUmVooComeca) {
  App& a = conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  // The start ends in failure, which brings the state back to sem_voo and lets the test see the
  // button return.
  site.rota("POST /api/acars/iniciar", Resposta{500, R"({"erro":"Indisponível agora."})", 1500});
  site.rota("DELETE /api/acars/reservas/101", Json::object());
  const std::string recusa = "Há um voo em andamento. Encerre ou cancele o voo primeiro.";

  // The start question was open when "Cancelar reserva" was asked: the start wins.
  dialogos->ao_perguntar = [&] { a.controle().iniciar(); };
  pg().cancelar_reserva();
  ASSERT_EQ(a.controle().estado(), voo::EstadoVoo::iniciando);
  ASSERT_EQ(dialogos->caixas.size(), 3u);
  EXPECT_EQ(dialogos->caixas[0].texto, "Cancelar a reserva do ZAV1204 SBGR → SBRJ?");
  EXPECT_EQ(dialogos->caixas[1].texto.rfind("Iniciar ZAV1204", 0), 0u);
  EXPECT_EQ(dialogos->caixas[2].texto, recusa);
  EXPECT_FALSE(pg().bt_cancelar()->habilitado());

  // Starting: off, and refused when called anyway.
  dialogos->caixas.clear();
  pg().cancelar_reserva();
  ESPERAR_QUE(a.controle().estado() == voo::EstadoVoo::sem_voo, 10000);
  esperar_tarefas();
  // Covers both attempts: the one overtaken by the start and the one made while it was under way.
  EXPECT_EQ(site.contar("DELETE", "/api/acars/reservas/101"), 0);
  EXPECT_TRUE(pg().bt_cancelar()->habilitado()) << "the start failed: the reservation is free";
}

}  // namespace
}  // namespace darevuze::ui::teste
