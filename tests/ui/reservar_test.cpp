// Booking page and trip planner: the texts and rows as pure functions, then the
// page and the planner in the window against a scripted site.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "apoio.h"
#include "base/relogio.h"
#include "site/mensagens.h"
#include "ui/horario_dia.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_reservar.h"
#include "ui/planejador.h"
#include "ui/viagens.h"

namespace darevuze::ui::teste {
namespace {

using site::VooHorario;
using Escolha = Dialogos::Resposta;

// Checks the booking page and the trip planner in two layers. The pure functions get flights and
// trips built here in the site's JSON form, and their texts, rows and ids are compared one by one.
// The window tests load the same kind of rows from a scripted site, click or double click, and
// read back the table, the recorded boxes and the requests the site got. Routes and dialog answers
// must be set before the action that uses them, because a box is answered at once from the answers
// given in advance.
const std::vector<std::string> TIPOS_PILOTO = {"C408", "AT76", "A20N"};

// A timetable row as the site sends it: a free ATR leg from Campinas.
Json voo_json(const std::string& numero, Json extra = Json::object()) {
  // The defaults make a flight the pilot may book: its situation is "livre" and AT76 is among
  // TIPOS_PILOTO. A test names only the keys it is about.
  Json v = {{"numero", numero},
            {"perna", 1},
            {"pernas", 1},
            {"data_voo", "2025-03-07"},
            {"partida_local", "14:00"},
            {"chegada_local", "15:10"},
            {"origem", "SBKP"},
            {"cidade_origem", "Campinas"},
            {"destino", "SBCF"},
            {"cidade_destino", "Belo Horizonte"},
            {"matricula", "PR-ZTB"},
            {"icao_tipo", "AT76"},
            {"duracao_min", 70},
            {"situacao", "livre"}};
  // A key in `extra` replaces the default or is added, and a null is stored as null, not dropped.
  // When `extra` itself is null, as in the first case of TextoDaSituacao, the loop has nothing to
  // go through and the defaults stand.
  for (auto& [k, x] : extra.items()) v[k] = x;
  return v;
}
// Goes through the reader of the site's replies, so these tests get missing keys and nulls in the
// form the page gets them.
VooHorario voo(const std::string& numero, Json extra = Json::object()) {
  return site::ler_voo_horario(voo_json(numero, std::move(extra)));
}

// ---- Pure texts and rows ----------------------------------------------------

TEST(HorarioDia, TextoDaSituacao) {
  struct Caso {
    const char* nome;
    Json extra;
    std::string texto;
  };
  // The rank comes before the other pilot: B38M is not among TIPOS_PILOTO, so a free flight with a
  // pilot still reads "Livre (patente maior)". An empty or null pilot adds no "também com", and a
  // code the program does not know is shown as it came.
  const std::vector<Caso> casos = {
      {"livre", {}, "Livre"},
      {"livre_de_outro", {{"piloto", "Tiago Ramos"}}, "Livre (+1 piloto)"},
      {"patente_maior_mesmo_com_piloto",
       {{"icao_tipo", "B38M"}, {"piloto", "Tiago Ramos"}},
       "Livre (patente maior)"},
      {"reservado_tambem",
       {{"situacao", "reservado"}, {"piloto", "Marina Duarte"}},
       "Reservado por você — também com Marina Duarte"},
      {"voado_tambem",
       {{"situacao", "voado"}, {"piloto", "Marina Duarte"}},
       "Voado por você — também com Marina Duarte"},
      {"encerrado_de_outro",
       {{"situacao", "encerrado"}, {"piloto", "Marina Duarte"}},
       "Reservas encerradas — reservado por Marina Duarte"},
      {"piloto_vazio", {{"situacao", "reservado"}, {"piloto", ""}}, "Reservado por você"},
      {"piloto_nulo", {{"situacao", "reservado"}, {"piloto", nullptr}}, "Reservado por você"},
      {"codigo_desconhecido", {{"situacao", "suspenso"}}, "suspenso"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(texto_situacao(voo("ZAV1", c.extra), TIPOS_PILOTO), c.texto);
  }
}

TEST(HorarioDia, NumeroComTrechoELua) {
  struct Caso {
    Json extra;
    std::string texto;
  };
  // The moon marks a departure before 05:00: 04:59 and 00:00 have it, 05:00 does not. The leg
  // count shows only when the flight has more than one leg, and stands before the moon.
  const std::vector<Caso> casos = {
      {{{"partida_local", "04:59"}}, "ZAV1  ☾"},
      {{{"partida_local", "05:00"}}, "ZAV1"},
      {{{"partida_local", "00:00"}}, "ZAV1  ☾"},
      {{{"perna", 2}, {"pernas", 3}}, "ZAV1  2/3"},
      {{{"perna", 2}, {"pernas", 3}, {"partida_local", "03:40"}}, "ZAV1  2/3  ☾"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.extra.dump());
    EXPECT_EQ(texto_numero(voo("ZAV1", c.extra)), c.texto);
  }
}

TEST(HorarioDia, LinhasSeparadorNumeracaoEFechados) {
  const std::vector<VooHorario> voos = {
      voo("ZAV1"),
      voo("ZAV2", {{"situacao", "encerrado"}}),
      voo("ZAV3", {{"origem", "SBGR"}, {"cidade_origem", "Guarulhos"}}),
      voo("ZAV4", {{"proxima", true}, {"data_voo", "2025-03-08"}, {"partida_local", "01:30"}}),
      voo("ZAV5", {{"proxima", true}, {"data_voo", "2025-03-08"}, {"partida_local", "02:15"}}),
  };
  Filtros todos;
  // Turned off so that the closed ZAV2 keeps its row.
  todos.so_reservaveis = false;
  auto l = linhas_voos(voos, todos, TIPOS_PILOTO);
  // Five flights and one separator, which comes before the first flight marked `proxima`.
  ASSERT_EQ(l.size(), 6u);
  std::vector<std::string> ids, tags;
  for (const auto& x : l) {
    ids.push_back(x.id);
    tags.push_back(x.tag);
  }
  // The separator stands once, has no id and does not count: ZAV4 is the fourth
  // flight (count 3), so "par".
  EXPECT_EQ(ids,
            (std::vector<std::string>{"ZAV1|1|2025-03-07", "ZAV2|1|2025-03-07", "ZAV3|1|2025-03-07",
                                      "", "ZAV4|1|2025-03-08", "ZAV5|1|2025-03-08"}));
  // Counting flights from zero, the odd places get "par", but a closed flight gets "fechado"
  // instead: ZAV2 is at 1 and closed, ZAV4 at 3 is "par", ZAV5 at 4 has no tag.
  EXPECT_EQ(tags, (std::vector<std::string>{"", "fechado", "", "separador", "par", ""}));
  EXPECT_EQ(l[3].celulas[2], "Próxima madrugada — 08/03/2025 (corujões)");
  // The separator's text sits in the origin column alone; the other seven cells stay empty.
  for (std::size_t c : {0u, 1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(l[3].celulas[c], "") << c;
  // The row in full: 70 minutes become "1h10" and the type code AT76 becomes the aircraft's name
  // after the registration.
  EXPECT_EQ(l[0].celulas, (std::array<std::string, COLUNAS_VOOS>{
                              "ZAV1", "14:00 BRT", "SBKP Campinas", "SBCF Belo Horizonte",
                              "15:10 BRT", "PR-ZTB ATR 72-600", "1h10", "Livre"}));

  // Filtered out: no separator.
  Filtros so_gr = todos;
  so_gr.origem = "SBGR – Guarulhos";
  l = linhas_voos(voos, so_gr, TIPOS_PILOTO);
  // ZAV4 and ZAV5 leave from SBKP, so this filter drops both; with no night flight left the
  // separator goes too.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].id, "ZAV3|1|2025-03-07");

  // Nothing kept: the single closed row.
  Filtros nada = todos;
  nada.destino = "SBBE – Belém";
  l = linhas_voos(voos, nada, TIPOS_PILOTO);
  ASSERT_EQ(l.size(), 1u);
  // The notice is not a flight: with an empty id it cannot lead to a booking.
  EXPECT_EQ(l[0].id, "");
  EXPECT_EQ(l[0].tag, "fechado");
  EXPECT_EQ(l[0].celulas[2], "Nenhum voo com esses filtros agora.");
}

TEST(HorarioDia, EscolhasDosFiltrosEOsCincoTestes) {
  const std::vector<VooHorario> voos = {
      voo("ZAV1", {{"origem", "SBSP"},
                   {"cidade_origem", "São Paulo"},
                   {"icao_tipo", "A20N"},
                   {"matricula", "PR-ZNC"}}),
      voo("ZAV2", {{"origem", "SBGR"},
                   {"cidade_origem", "Guarulhos"},
                   {"icao_tipo", "B38M"},
                   {"matricula", "PS-ZMA"}}),
      voo("ZAV3", {{"icao_tipo", "XYZ9"}, {"matricula", "PR-ZNC"}}),
      voo("ZAV4"),
      // A null city reads as empty text.
      voo("ZAV5", {{"origem", "SBFL"},
                   {"cidade_origem", nullptr},
                   {"destino", "SBCFX"},
                   {"cidade_destino", "Lugar"}}),
  };
  const auto e = escolhas_filtros(voos);
  // Sorted by airport code, not by city, with "Todas" first. SBFL comes with a null city, so its
  // label ends right after the dash.
  EXPECT_EQ(e.origem, (std::vector<std::string>{"Todas", "SBFL – ", "SBGR – Guarulhos",
                                                "SBKP – Campinas", "SBSP – São Paulo"}));
  EXPECT_EQ(e.destino,
            (std::vector<std::string>{"Todas", "SBCF – Belo Horizonte", "SBCFX – Lugar"}));
  // By code: A20N, AT76, B38M, XYZ9 (an unknown type shows as its code).
  EXPECT_EQ(e.tipo, (std::vector<std::string>{"Todas", "Airbus A320neo", "ATR 72-600",
                                              "Boeing 737 MAX 8", "XYZ9"}));
  // A choice pairs the registration with the type, so PR-ZNC, sent here with two types, is listed
  // twice.
  EXPECT_EQ(e.mat, (std::vector<std::string>{"Todas", "PR-ZNC – Airbus A320neo", "PR-ZNC – XYZ9",
                                             "PR-ZTB – ATR 72-600", "PS-ZMA – Boeing 737 MAX 8"}));
  Filtros todos;
  todos.so_reservaveis = false;
  // ZAV5 is the fifth row. The null city leaves the code and the space after it.
  EXPECT_EQ(linhas_voos(voos, todos, TIPOS_PILOTO)[4].celulas[2], "SBFL ");

  struct Caso {
    const char* nome;
    Filtros f;
    std::vector<std::string> numeros;
  };
  auto f = [](std::string o, std::string d, std::string t, std::string m, bool so) {
    return Filtros{std::move(o), std::move(d), std::move(t), std::move(m), so};
  };
  // "so_reservaveis" drops ZAV2 and ZAV3, both free, because B38M and XYZ9 are not among
  // TIPOS_PILOTO. The registration filter compares the registration alone: "PR-ZNC – XYZ9" keeps
  // ZAV1 as well, which has that registration with another type.
  const std::vector<Caso> casos = {
      {"tudo",
       f("Todas", "Todas", "Todas", "Todas", false),
       {"ZAV1", "ZAV2", "ZAV3", "ZAV4", "ZAV5"}},
      {"so_reservaveis", f("Todas", "Todas", "Todas", "Todas", true), {"ZAV1", "ZAV4", "ZAV5"}},
      {"origem", f("SBSP – São Paulo", "Todas", "Todas", "Todas", false), {"ZAV1"}},
      // The code must end where the text's code ends: "SBCF" is not "SBCFX".
      {"destino_codigo_inteiro",
       f("Todas", "SBCF – Belo Horizonte", "Todas", "Todas", false),
       {"ZAV1", "ZAV2", "ZAV3", "ZAV4"}},
      {"destino_mais_longo", f("Todas", "SBCFX – Lugar", "Todas", "Todas", false), {"ZAV5"}},
      {"tipo", f("Todas", "Todas", "ATR 72-600", "Todas", false), {"ZAV4", "ZAV5"}},
      {"matricula", f("Todas", "Todas", "Todas", "PR-ZNC – XYZ9", false), {"ZAV1", "ZAV3"}},
      // A value no longer among the choices keeps filtering.
      {"valor_que_sumiu", f("SBBE – Belém", "Todas", "Todas", "Todas", false), {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> numeros;
    // Asks passa() directly, so the separator and the "no flights" row do not get into the result.
    for (const auto& v : voos)
      if (passa(v, c.f, TIPOS_PILOTO)) numeros.push_back(v.numero);
    EXPECT_EQ(numeros, c.numeros);
  }
}

TEST(HorarioDia, IdsUnicosComChaveRepetida) {
  const std::vector<VooHorario> voos = {voo("ZAV1"), voo("ZAV2"), voo("ZAV1"), voo("ZAV1"),
                                        voo("ZAV1", {{"data_voo", "2025-03-07#2"}})};
  // The key is number, leg and date. Its second use gets "#2" and its third "#3". The last
  // flight's own date already ends in "#2", so its key equals an id given two rows before, and it
  // gets another "#2" on top.
  EXPECT_EQ(ids_linhas(voos), (std::vector<std::string>{
                                  "ZAV1|1|2025-03-07", "ZAV2|1|2025-03-07", "ZAV1|1|2025-03-07#2",
                                  "ZAV1|1|2025-03-07#3", "ZAV1|1|2025-03-07#2#2"}));
  // Even a key that looks like a suffixed one stays apart.
  const std::vector<VooHorario> armadilha = {voo("ZAV1", {{"data_voo", "d#2"}}),
                                             voo("ZAV1", {{"data_voo", "d"}}),
                                             voo("ZAV1", {{"data_voo", "d"}})};
  const auto ids = ids_linhas(armadilha);
  // The first flight takes "ZAV1|1|d#2" as its plain key, so the second "d" cannot have the usual
  // suffix. Which id it gets is left open; the set has as many members as the list only if no two
  // are equal.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(HorarioDia, PernasDoVooEmOrdemCadaUmaUmaVez) {
  auto perna = [](const char* numero, int n, const char* data = "2025-03-07") {
    return voo(numero, {{"perna", n}, {"pernas", 3}, {"data_voo", data}});
  };
  // Out of order, another date, another number, and leg 2 sent twice: a batch
  // with leg 2 twice would be refused whole.
  const std::vector<VooHorario> voos = {perna("ZAV7", 3), perna("ZAV7", 1, "2025-03-08"),
                                        perna("ZAV7", 2), perna("ZAV8", 1),
                                        perna("ZAV7", 1), perna("ZAV7", 2)};
  std::vector<long long> pernas;
  // Asked with leg 3, the first in the list: any leg of the flight brings them all.
  for (const auto& p : pernas_do_voo(voos, voos[0])) {
    EXPECT_EQ(p.data_voo, "2025-03-07");
    EXPECT_EQ(p.numero, "ZAV7");
    pernas.push_back(p.perna);
  }
  // Sorted by leg, with the repeated leg 2 once. The ZAV7 of the 8th and the ZAV8 are left out.
  EXPECT_EQ(pernas, (std::vector<long long>{1, 2, 3}));
}

TEST(HorarioDia, PerguntasMotivosELog) {
  const VooHorario v =
      voo("ZAV7", {{"perna", 2}, {"pernas", 3}, {"rota_voo", "SBKP → SBCF → SBBR → SBBE"}});
  // Two routes in one question: the first line has the flight's whole route from `rota_voo`, the
  // "Não" line just this leg's origin and destination. The count of legs comes from the second
  // argument.
  EXPECT_EQ(pergunta_voo_inteiro(v, 3),
            "O ZAV7 é um voo com escala: SBKP → SBCF → SBBR → SBBE\n\nSim = reservar o VOO INTEIRO "
            "(3 trechos)\n"
            "Não = só este trecho (SBKP → SBCF, 14:00 BRT)");
  // A missing route reads as empty text.
  EXPECT_EQ(pergunta_voo_inteiro(voo("ZAV7", {{"pernas", 2}, {"perna", 1}}), 2).substr(0, 30),
            "O ZAV7 é um voo com escala: \n");
  EXPECT_EQ(pergunta_trecho(voo("ZAV1")),
            "Reservar o ZAV1 SBKP → SBCF?\n\nPartida 14:00 BRT em 07/03/2025 · PR-ZTB ATR 72-600");
  EXPECT_EQ(texto_indisponivel(voo("ZAV1", {{"icao_tipo", "B38M"}})),
            "O ZAV1 não está disponível para você (patente maior).");
  EXPECT_EQ(texto_indisponivel(voo("ZAV1", {{"situacao", "reservado"}})),
            "O ZAV1 não está disponível para você (reservado por você).");
  // In capitals this is not the known code "encerrado", so it goes the way of an unknown one: the
  // code itself, in lower case, and not "reservas encerradas".
  EXPECT_EQ(texto_indisponivel(voo("ZAV1", {{"situacao", "ENCERRADO"}})),
            "O ZAV1 não está disponível para você (encerrado).");
  // Leg 1 is the bare number; the later legs say which they are.
  EXPECT_EQ(texto_reservado({{"ZAV7", 1, "d"}, {"ZAV7", 2, "d"}, {"ZAV7", 3, "d"}}),
            "Reservado: ZAV7, ZAV7 trecho 2, ZAV7 trecho 3.");
  EXPECT_EQ(rodape_voos({{}, 45, 4}, 2),
            "Reservas fecham 45 min antes · você tem 2 de 4 · horários de Brasília · ☾ = corujão");
}

TEST(Viagens, TiposLinhasEStatus) {
  auto trecho = [](const std::string& numero, int perna, int pernas, const std::string& sit) {
    return Json{{"numero", numero},         {"perna", perna},           {"pernas", pernas},
                {"data_voo", "2025-03-07"}, {"origem", "SBKP"},         {"destino", "SBCF"},
                {"partida_local", "06:40"}, {"chegada_local", "07:55"}, {"matricula", "PR-ZTB"},
                {"icao_tipo", "AT76"},      {"situacao", sit}};
  };
  // `minutos` is the whole trip's time, given apart from its legs: 305 becomes "5h05" in the row.
  auto viagem = [](Json trechos, int conexoes, bool livre) {
    return Json{{"trechos", trechos}, {"conexoes", conexoes}, {"livre", livre},
                {"partida", "06:40"}, {"chegada", "11:45"},   {"minutos", 305}};
  };
  const auto viagens = site::ler_conexoes(
      Json{{"viagens",
            {viagem({trecho("ZAV1", 1, 1, "livre")}, 0, true),
             viagem({trecho("ZAV2", 1, 3, "livre"), trecho("ZAV2", 2, 3, "livre"),
                     trecho("ZAV2", 3, 3, "livre")},
                    0, true),
             viagem({trecho("ZAV3", 1, 1, "livre"), trecho("ZAV4", 1, 1, "reservado")}, 1, false),
             viagem({trecho("ZAV3", 1, 1, "livre"), trecho("ZAV5", 1, 1, "livre"),
                     trecho("ZAV6", 1, 1, "encerrado")},
                    2, false)}}});
  std::vector<std::string> tipos;
  for (const auto& v : viagens) tipos.push_back(tipo_viagem(v));
  // Without a change of aircraft the number of legs decides: one is "direto", the three legs of
  // ZAV2 are "com escala". Otherwise the count of connections is the text, singular for one.
  EXPECT_EQ(tipos, (std::vector<std::string>{"direto", "com escala", "1 conexão", "2 conexões"}));
  Json tres = viagem({trecho("A", 1, 1, "livre")}, 3, true);
  EXPECT_EQ(tipo_viagem(site::ler_viagem(
                viagem({trecho("A", 1, 1, "livre"), trecho("B", 1, 1, "livre")}, 3, true))),
            "3 conexões");

  const auto l = linhas_viagens(viagens);
  // A row for each trip and one for each of its legs: 4 trips with 1, 3, 2 and 3 legs give 13
  // rows.
  ASSERT_EQ(l.size(), 4u + 1 + 3 + 2 + 3);
  // Rows go trip by trip, each followed by its legs: trip 0 at row 0, trip 1 at 2, trip 2 at 6,
  // trip 3 at 9. A trip's id is its place in the list; a leg adds a dot and its own place.
  EXPECT_EQ(l[0].id, "0");
  EXPECT_EQ(l[0].pai, "");
  EXPECT_EQ(l[0].celulas,
            (std::array<std::string, COLUNAS_VIAGENS>{"06:40 → 11:45", "5h05", "direto", ""}));
  EXPECT_EQ(l[0].tags, (std::vector<std::string>{"viagem"}));
  EXPECT_EQ(l[1].id, "0.0");
  EXPECT_EQ(l[1].pai, "0");
  EXPECT_EQ(l[1].celulas, (std::array<std::string, COLUNAS_VIAGENS>{
                              "", "", "", "ZAV1  SBKP 06:40 → SBCF 07:55 BRT  ·  PR-ZTB ATR 72-600"}));
  EXPECT_TRUE(l[1].tags.empty());
  // The leg count is shown because ZAV2 has three legs; ZAV1, with a single one, goes without.
  EXPECT_EQ(l[3].celulas[3], "ZAV2 (trecho 1/3)  SBKP 06:40 → SBCF 07:55 BRT  ·  PR-ZTB ATR 72-600");
  EXPECT_EQ(l[6].id, "2");
  EXPECT_EQ(l[6].celulas[3], "algum trecho não está livre");
  EXPECT_EQ(l[6].tags, (std::vector<std::string>{"viagem", "fechado"}));
  EXPECT_EQ(l[8].id, "2.1");
  // A leg that is not free says why at the end and is tagged "fechado" on its own, besides the tag
  // of its trip.
  EXPECT_EQ(l[8].celulas[3],
            "ZAV4  SBKP 06:40 → SBCF 07:55 BRT  ·  PR-ZTB ATR 72-600  (reservado por você)");
  EXPECT_EQ(l[8].tags, (std::vector<std::string>{"fechado"}));
  EXPECT_EQ(l.back().celulas[3],
            "ZAV6  SBKP 06:40 → SBCF 07:55 BRT  ·  PR-ZTB ATR 72-600  (reservas encerradas)");

  EXPECT_EQ(status_busca(4),
            "4 opções hoje. Conexões de 40 min a 5 h nas bases. Dê dois cliques para reservar.");
  EXPECT_EQ(status_busca(0),
            "Nenhuma viagem hoje entre essas cidades (com até 2 trocas de avião).");
  EXPECT_EQ(pergunta_viagem(viagens[1]),
            "Reservar a viagem 06:40 → 11:45 BRT (3 trechos)?\n\nVocê voa um trecho de cada vez pelo "
            "Darevuze.");
  // One booking item for each leg, in the order flown; number, leg and date are what the batch
  // needs.
  const auto itens = itens_viagem(viagens[1]);
  ASSERT_EQ(itens.size(), 3u);
  EXPECT_EQ(itens[2].numero, "ZAV2");
  EXPECT_EQ(itens[2].perna, 3);
  EXPECT_EQ(itens[2].data_voo, "2025-03-07");
}

TEST(Viagens, LinhaEscolhidaLevaASuaViagem) {
  struct Caso {
    std::string id;
    std::optional<std::size_t> viagem;
  };
  // What stands before the dot is the trip, so "2.1" gives 2. With three trips 10 is out of range.
  // An empty, negative or non-numeric start gives nothing, and so does a number too large for 64
  // bits.
  for (const auto& c : std::vector<Caso>{{"0", 0},
                                         {"2", 2},
                                         {"2.1", 2},
                                         {"10.0", std::nullopt},
                                         {"", std::nullopt},
                                         {".1", std::nullopt},
                                         {"x", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"99999999999999999999", std::nullopt}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(viagem_da_linha(c.id, 3), c.viagem);
  }
}

TEST(Viagens, AeroportosPorCidadeEmOrdemDeCodigo) {
  const std::map<std::string, std::string> cidades = {
      {"SBRJ", "Rio de Janeiro"}, {"SBGL", "Rio de Janeiro"}, {"SBBE", "Belém"},
      {"SBCF", "Belo Horizonte"}, {"SBZZ", "Zé Doca"},        {"SBEE", "Érico"},
      {"SBAA", "Zumbi"},          {"SBXX", "Avaré"}};
  // The site's list order; SBXX is missing from it and goes after, by code.
  const std::vector<std::string> ordem = {"SBRJ", "SBBE", "SBGL", "SBZZ",
                                          "SBCF", "SBEE", "SBAA", "SBRJ"};
  std::vector<std::string> rotulos;
  for (const auto& a : aeroportos_escolha(ordem, cidades)) rotulos.push_back(a.rotulo());
  // Cities sort by their bytes, and an accented letter comes after the plain ones: "Belo" before
  // "Belém", "Zumbi" before "Zé Doca", "Érico" last. The two airports of Rio keep the order of the
  // site's list, SBRJ first, and the repeated SBRJ appears once.
  EXPECT_EQ(rotulos,
            (std::vector<std::string>{"Avaré — SBXX", "Belo Horizonte — SBCF", "Belém — SBBE",
                                      "Rio de Janeiro — SBRJ", "Rio de Janeiro — SBGL",
                                      "Zumbi — SBAA", "Zé Doca — SBZZ", "Érico — SBEE"}));
  EXPECT_TRUE(aeroportos_escolha({}, {}).empty());
}

TEST(Viagens, DataDeBrasiliaViraAs3hUtc) {
  // 2025-03-07 00:00:00 UTC.
  constexpr double MEIA_NOITE = 1741305600.0;
  struct Caso {
    const char* nome;
    double t;
    std::string data;
  };
  // Brasília is three hours behind UTC: 02:59:59Z is 23:59:59 of the day before and 03:00Z is
  // midnight. The last two cases are the same step at the turn of the year, one second apart.
  for (const auto& c : std::vector<Caso>{{"00:10Z", MEIA_NOITE + 600, "2025-03-06"},
                                         {"02:59:59Z", MEIA_NOITE + 3 * 3600 - 1, "2025-03-06"},
                                         {"03:00Z", MEIA_NOITE + 3 * 3600, "2025-03-07"},
                                         {"23:59Z", MEIA_NOITE + 86399, "2025-03-07"},
                                         {"virada_de_ano", 1735700400.0 - 1, "2024-12-31"},
                                         {"ano_novo", 1735700400.0, "2025-01-01"}}) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(data_brasilia(c.t), c.data);
  }
}

// ---- The page in the window -------------------------------------------------

Json perfil_piloto(Json reservas = Json::array()) {
  // B38M stays out of the types so that the ZAV1100 of dia() is above this pilot's rank. The 45
  // minutes and the limit of 4 show in the page's footer.
  return perfil(
      reservas,
      {{"tipos", {"C408", "AT76", "A20N"}}, {"antecedencia_min", 45}, {"max_reservas", 4}});
}

// A day with every kind of row: closed, shared, above the rank, multi-leg, night.
Json dia() {
  // The order counts: ReservarEscala reaches for the sixth row, voos[5], as leg 2 of ZAV2310. A
  // row added before it would move that leg.
  Json v = Json::array();
  v.push_back(voo_json("ZAV4040", {{"partida_local", "04:50"}, {"situacao", "encerrado"}}));
  v.push_back(voo_json("ZAV1020", {{"origem", "SBSP"},
                                   {"cidade_origem", "São Paulo"},
                                   {"situacao", "reservado"},
                                   {"piloto", "Tiago Ramos"},
                                   {"icao_tipo", "A20N"},
                                   {"matricula", "PR-ZNC"}}));
  v.push_back(voo_json("ZAV1100", {{"origem", "SBGR"},
                                   {"cidade_origem", "Guarulhos"},
                                   {"icao_tipo", "B38M"},
                                   {"matricula", "PS-ZMB"},
                                   {"piloto", "Marina Duarte"}}));
  // The same whole route goes on the three legs, so the question reads alike whichever leg is
  // chosen.
  const Json rota = "SBKP → SBCT → SBFL → SBPA";
  v.push_back(voo_json("ZAV2310", {{"perna", 1},
                                   {"pernas", 3},
                                   {"rota_voo", rota},
                                   {"destino", "SBCT"},
                                   {"cidade_destino", "Curitiba"}}));
  v.push_back(voo_json("ZAV1310", {{"partida_local", "15:00"}, {"piloto", "Tiago Ramos"}}));
  v.push_back(voo_json("ZAV2310", {{"perna", 2},
                                   {"pernas", 3},
                                   {"rota_voo", rota},
                                   {"origem", "SBCT"},
                                   {"cidade_origem", "Curitiba"},
                                   {"destino", "SBFL"},
                                   {"partida_local", "16:20"}}));
  v.push_back(voo_json("ZAV2310", {{"perna", 3},
                                   {"pernas", 3},
                                   {"rota_voo", rota},
                                   {"origem", "SBFL"},
                                   {"cidade_origem", "Florianópolis"},
                                   {"destino", "SBPA"},
                                   {"partida_local", "17:40"}}));
  v.push_back(voo_json(
      "ZAV4020", {{"data_voo", "2025-03-08"}, {"proxima", true}, {"partida_local", "02:15"}}));
  // Leaves at 05:00, so it has no moon, but `proxima` still puts it under the night separator.
  v.push_back(voo_json(
      "ZAV4050", {{"data_voo", "2025-03-08"}, {"proxima", true}, {"partida_local", "05:00"}}));
  return v;
}

// Adds the loaded booking page to the window. The row helpers read `t`, which abrir_com() sets, so
// they can be used only after it; lotes() needs only the site and works without it.
class Reservar : public Janela {
 protected:
  // Connected, on the booking page, with `voos` loaded.
  void abrir_com(const Json& voos, const Json& p = perfil_piloto()) {
    // The replies are set before the app connects and opens the page, as the first request for the
    // day must find one.
    site.rota("GET /api/acars/voos", Json{{"voos", voos}});
    site.rota("POST /api/acars/reservas/lote", Json{{"ok", true}});
    conectado(p);
    pagina = app->pagina_reservar();
    // Going to the page while connected starts the load of the day; the wait below ends when the
    // flights are in the session.
    app->ir("reservar");
    ESPERAR_QUE(app->sessao().voos_dia().has_value(), 5000);
    t = pagina->tabela();
  }

  // Row of the table by its number cell.
  int linha(const std::string& numero) const {
    // The cell has the leg and the moon too, so a caller asks for "ZAV2310  3/3" or "ZAV4040  ☾".
    // An empty text finds the first row without a number, such as the separator. No match gives
    // -1.
    for (int i = 0; i < t->linhas(); ++i)
      if (t->celula(i, "voo").toStdString() == numero) return i;
    return -1;
  }
  void selecionar(const std::string& numero) {
    const int i = linha(numero);
    // Stops this helper before a row that does not exist is used. The test that called it still
    // goes on.
    ASSERT_GE(i, 0) << numero;
    t->setCurrentItem(t->topLevelItem(i));
  }
  std::vector<std::string> numeros() const {
    std::vector<std::string> r;
    for (int i = 0; i < t->linhas(); ++i) r.push_back(t->celula(i, "voo").toStdString());
    return r;
  }
  // The bodies of the booking requests in the order they came, so a test can tell both what was
  // sent and how many times.
  std::vector<Json> lotes() const {
    std::vector<Json> r;
    for (const auto& p : site.pedidos())
      if (p.metodo == "POST" && p.caminho == "/api/acars/reservas/lote")
        r.push_back(Json::parse(p.corpo));
    return r;
  }
  void escolher(const QString& filtro, const QString& valor) {
    QComboBox* c = pagina->combo(filtro);
    const int i = c->findText(valor);
    ASSERT_GE(i, 0) << valor.toStdString();
    c->setCurrentIndex(i);
    // Qt emits `activated` for a choice the user makes and not for setCurrentIndex(), so the
    // signal is sent by hand to complete the choice.
    emit c->activated(i);
  }

  PaginaReservar* pagina = nullptr;
  Tabela* t = nullptr;
};

TEST_F(Reservar, FiltrosECaixaDeReservaveis) {
  abrir_com(dia(), perfil_piloto(Json::array({reserva(1, "ZAV1020"), reserva(2, "ZAV0001")})));
  EXPECT_EQ(site.contar("GET", "/api/acars/voos"), 1);
  // Only bookable flights, so nothing is closed; the separator before the night.
  EXPECT_EQ(numeros(), (std::vector<std::string>{"ZAV2310  1/3", "ZAV1310", "ZAV2310  2/3",
                                                 "ZAV2310  3/3", "", "ZAV4020  ☾", "ZAV4050"}));
  // Tags come from the rows as shown, so a closed flight that got past the box would be caught
  // here.
  for (int i = 0; i < t->linhas(); ++i) EXPECT_FALSE(t->tags(i).contains("fechado")) << i;
  EXPECT_EQ(t->celula(1, "sit"), "Livre (+1 piloto)");
  EXPECT_EQ(t->tags(4), QStringList{"separador"});
  EXPECT_EQ(t->celula(4, "de"), "Próxima madrugada — 08/03/2025 (corujões)");
  EXPECT_EQ(pagina->rodape()->text(),
            "Reservas fecham 45 min antes · você tem 2 de 4 · horários de Brasília · ☾ = corujão");

  // Each filter starts at "Todas" with the list's labels after it.
  EXPECT_EQ(pagina->combo("origem")->currentText(), "Todas");
  // "Todas" and five origins. The choices come from the whole day, not from the rows shown: SBGR
  // and SBSP are listed although the box hides their flights.
  EXPECT_EQ(pagina->combo("origem")->count(), 6);
  EXPECT_EQ(pagina->combo("origem")->itemText(1), "SBCT – Curitiba");
  EXPECT_EQ(pagina->combo("tipo")->itemText(3), "Boeing 737 MAX 8");

  // Clearing the box shows the closed flights, grey, with why.
  pagina->so_reservaveis()->setChecked(false);
  // The day's nine flights and the separator.
  ASSERT_EQ(t->linhas(), 10);
  const int enc = linha("ZAV4040  ☾"), res = linha("ZAV1020"), acima = linha("ZAV1100");
  EXPECT_EQ(t->celula(enc, "sit"), "Reservas encerradas");
  EXPECT_EQ(t->celula(res, "sit"), "Reservado por você — também com Tiago Ramos");
  EXPECT_EQ(t->celula(acima, "sit"), "Livre (patente maior)");
  for (int i : {enc, res, acima}) {
    EXPECT_EQ(t->tags(i), QStringList{"fechado"}) << i;
    EXPECT_EQ(t->topLevelItem(i)->foreground(0).color(), QColor(TEXTO_FECHADO));
  }
  // Filters narrow the table at once.
  escolher("tipo", "Boeing 737 MAX 8");
  EXPECT_EQ(numeros(), std::vector<std::string>{"ZAV1100"});
  escolher("tipo", "Todas");
  escolher("origem", "SBKP – Campinas");
  EXPECT_EQ(numeros(), (std::vector<std::string>{"ZAV4040  ☾", "ZAV2310  1/3", "ZAV1310", "",
                                                 "ZAV4020  ☾", "ZAV4050"}));
  escolher("destino", "SBCT – Curitiba");
  // The filters add up: SBKP alone gave five flights, and with this destination one is left.
  EXPECT_EQ(numeros(), std::vector<std::string>{"ZAV2310  1/3"});
  pagina->so_reservaveis()->setChecked(true);
  // Ticking the box again leaves the other filters as they were.
  EXPECT_EQ(numeros(), std::vector<std::string>{"ZAV2310  1/3"});
  escolher("mat", "PR-ZNC – Airbus A320neo");
  // The one flight of PR-ZNC leaves from São Paulo, which the other filters still shut out. The
  // single row left is the notice, which has no number.
  EXPECT_EQ(numeros(), std::vector<std::string>{""});
  EXPECT_EQ(t->celula(0, "de"), "Nenhum voo com esses filtros agora.");
}

TEST_F(Reservar, FiltroQueSumiuContinuaFiltrandoDepoisDeRecarregar) {
  abrir_com(dia());
  escolher("origem", "SBSP – São Paulo");
  pagina->so_reservaveis()->setChecked(false);
  EXPECT_EQ(numeros(), std::vector<std::string>{"ZAV1020"});

  // The next load has no flight from São Paulo.
  Json sem_sp = Json::array({voo_json("ZAV1310"), voo_json("ZAV1311", {{"origem", "SBGR"}})});
  // Replaces the earlier reply; the update button then brings a day of two flights.
  site.rota("GET /api/acars/voos", Json{{"voos", sem_sp}});
  QTest::mouseClick(pagina->bt_atualizar(), Qt::LeftButton);
  // Off from the click until the reply is in.
  EXPECT_FALSE(pagina->bt_atualizar()->habilitado());
  ESPERAR_IGUAL(app->sessao().voos_dia()->size(), 2u, 5000);
  EXPECT_TRUE(pagina->bt_atualizar()->habilitado());
  EXPECT_EQ(numeros(), std::vector<std::string>{""});
  EXPECT_EQ(t->celula(0, "de"), "Nenhum voo com esses filtros agora.");
  EXPECT_EQ(t->tags(0), QStringList{"fechado"});
  EXPECT_TRUE(t->isFirstColumnSpanned(0, QModelIndex()))
      << "read across the table, not cut in its cell";
  QComboBox* origem = pagina->combo("origem");
  EXPECT_EQ(origem->findText("SBSP – São Paulo"), -1);
  // The old choice is not in the new list, so no item is current. The box shows it as placeholder
  // text and filtros() still returns it: the pilot sees why the table is empty.
  EXPECT_EQ(origem->currentIndex(), -1);
  EXPECT_EQ(origem->placeholderText(), "SBSP – São Paulo");
  EXPECT_EQ(pagina->filtros().origem, "SBSP – São Paulo");
  // Choosing again from the list works as before.
  escolher("origem", "Todas");
  EXPECT_EQ(origem->placeholderText(), "");
  // Both new flights show, and the placeholder of the lost choice is gone.
  EXPECT_EQ(t->linhas(), 2);
}

TEST_F(Reservar, PerfilQueChegaDepoisRedesenhaSituacoesERodape) {
  abrir_com(Json::array({voo_json("ZAV1100", {{"icao_tipo", "B38M"}})}));
  pagina->so_reservaveis()->setChecked(false);
  EXPECT_EQ(t->celula(0, "sit"), "Livre (patente maior)");
  // A promotion: the new profile allows the 737.
  Json promovido = perfil_piloto(Json::array({reserva(1, "ZAV1")}));
  // With B38M among the types the same flight changes from above the rank to free.
  promovido["tipos"].push_back("B38M");
  site.rota("GET /api/acars/eu", promovido);
  // Connecting again fetches the new profile. The open table and the footer must follow it without
  // the pilot leaving the page.
  app->sessao().conectar();
  ESPERAR_IGUAL(t->celula(0, "sit").toStdString(), std::string("Livre"), 5000);
  EXPECT_TRUE(t->tags(0).isEmpty());
  // The count comes from the new profile, which has one booking.
  EXPECT_EQ(pagina->rodape()->text(),
            "Reservas fecham 45 min antes · você tem 1 de 4 · horários de Brasília · ☾ = corujão");
}

TEST_F(Reservar, SemEscolhaOuVooFechadoSoInforma) {
  abrir_com(dia());
  pagina->so_reservaveis()->setChecked(false);
  struct Caso {
    const char* nome;
    std::string numero;  // "" selects nothing; "sep" the separator
    std::string caixa;
  };
  // The separator has no flight behind it and counts as no choice. The other three rows are real
  // flights, and each box gives the reason its own row shows.
  const std::vector<Caso> casos = {
      {"nada", "", "Escolha um voo da lista."},
      {"separador", "sep", "Escolha um voo da lista."},
      {"encerrado", "ZAV4040  ☾", "O ZAV4040 não está disponível para você (reservas encerradas)."},
      {"reservado", "ZAV1020", "O ZAV1020 não está disponível para você (reservado por você)."},
      {"patente", "ZAV1100", "O ZAV1100 não está disponível para você (patente maior)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    dialogos->caixas.clear();
    // Drops the row chosen by the case before, so that "nada" and the separator start from no
    // choice.
    t->clearSelection();
    if (c.numero == "sep")
      t->setCurrentItem(t->topLevelItem(linha("")));
    else if (!c.numero.empty())
      selecionar(c.numero);
    QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].tipo, "info");
    EXPECT_EQ(dialogos->caixas[0].texto, c.caixa);
  }
  // Looked at once, after the last case: a batch sent by any of them would still be in the list.
  EXPECT_TRUE(lotes().empty());
}

// One answer to the three-way question and what must follow. With a null `lote` nothing may be
// sent, and `log` is not looked at; otherwise the test waits for `log` and then compares the
// batch.
struct CasoEscala {
  const char* nome;
  Escolha resposta;
  bool perna_dois_reservada;  // leg 2 is already the pilot's
  Json lote;                  // the batch sent; null when none
  std::string caixa;          // the information box after the question, if any
  std::string log;
};

// GoogleTest finds this by the type's namespace and prints the case's name in messages instead of
// its raw bytes.
void PrintTo(const CasoEscala& c, std::ostream* os) {
  *os << c.nome;
}

// Joins the loaded page with the parameter, so that each answer runs as a test with its own window
// and site.
class ReservarEscala : public Reservar, public ::testing::WithParamInterface<CasoEscala> {};

TEST_P(ReservarEscala, TresRespostasDaPergunta) {
  const auto& c = GetParam();
  Json voos = dia();
  // Index 5 is leg 2 of ZAV2310 in dia(). It changes before the page loads, so the page gets it as
  // already booked.
  if (c.perna_dois_reservada) voos[5]["situacao"] = "reservado";
  abrir_com(voos);
  dialogos->respostas3 = {c.resposta};
  // Taken before booking: the reload of the profile shows as a count above this one.
  const int perfis = site.contar("GET", "/api/acars/eu");
  // Double click on the third leg.
  const int i = linha("ZAV2310  3/3");
  ASSERT_GE(i, 0);
  t->setCurrentItem(t->topLevelItem(i));
  // Sent straight from the table, so the test does not depend on where the row is drawn.
  emit t->itemDoubleClicked(t->topLevelItem(i), 0);
  ASSERT_GE(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "pergunta3");
  EXPECT_EQ(dialogos->caixas[0].texto,
            "O ZAV2310 é um voo com escala: SBKP → SBCT → SBFL → SBPA\n\nSim = reservar o VOO "
            "INTEIRO (3 trechos)\n"
            "Não = só este trecho (SBFL → SBPA, 17:40 BRT)");
  if (c.lote.is_null()) {
    // The question alone after a cancel, or the question and then the notice that some leg is not
    // free.
    ASSERT_EQ(dialogos->caixas.size(), c.caixa.empty() ? 1u : 2u);
    if (!c.caixa.empty()) EXPECT_EQ(dialogos->caixas[1].texto, c.caixa);
    EXPECT_TRUE(pagina->bt_reservar()->habilitado());
    // A batch sent by mistake could still be on its way; the pending work ends before the list is
    // checked.
    esperar_tarefas();
    EXPECT_TRUE(lotes().empty());
    return;
  }
  ESPERAR_QUE(no_log(c.log), 5000);
  ASSERT_EQ(lotes().size(), 1u);
  EXPECT_EQ(lotes()[0], c.lote);
  EXPECT_TRUE(pagina->bt_reservar()->habilitado());
  // Then the profile and the day are reloaded and the home page shown.
  EXPECT_EQ(app->pagina_atual(), "inicio");
  ESPERAR_QUE(site.contar("GET", "/api/acars/eu") > perfis, 5000);
  // One load on opening the page and one after the booking.
  ESPERAR_IGUAL(site.contar("GET", "/api/acars/voos"), 2, 5000);
}

Json item(int perna) {
  return Json{{"numero", "ZAV2310"}, {"perna", perna}, {"data_voo", "2025-03-07"}};
}

// With leg 2 taken, "Sim" is turned down before a request leaves, while "Não" still books leg 3,
// which is free. In the other cases the batch has exactly the legs that the answer names.
INSTANTIATE_TEST_SUITE_P(
    Respostas, ReservarEscala,
    ::testing::Values(
        CasoEscala{"cancelar", Escolha::cancelar, false, nullptr, "", ""},
        CasoEscala{"nao_so_o_trecho", Escolha::nao, false, Json{{"itens", {item(3)}}}, "",
                   "Reservado: ZAV2310 trecho 3."},
        CasoEscala{"sim_voo_inteiro", Escolha::sim, false,
                   Json{{"itens", {item(1), item(2), item(3)}}}, "",
                   "Reservado: ZAV2310, ZAV2310 trecho 2, ZAV2310 trecho 3."},
        CasoEscala{"sim_com_trecho_fechado", Escolha::sim, true, nullptr,
                   "Algum trecho deste voo não está livre para você. Reserve só o trecho.", ""},
        CasoEscala{"nao_com_trecho_fechado", Escolha::nao, true, Json{{"itens", {item(3)}}}, "",
                   "Reservado: ZAV2310 trecho 3."}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Reservar, TrechoUnicoPerguntaEReservaUmaVez) {
  abrir_com(dia());
  selecionar("ZAV1310");
  // No to the first question. The batch list at the end has a single entry, which also shows that
  // this click sent nothing.
  dialogos->respostas = {false};
  QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "pergunta");
  EXPECT_EQ(dialogos->caixas[0].texto,
            "Reservar o ZAV1310 SBKP → SBCF?\n\nPartida 15:00 BRT em 07/03/2025 · PR-ZTB "
            "ATR 72-600");

  dialogos->respostas = {true};
  QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
  // While the call runs the button is off, and neither it nor a double click
  // sends another batch.
  EXPECT_FALSE(pagina->bt_reservar()->habilitado());
  QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
  pagina->reservar();
  // One question for each of the two real attempts; the click and the call made while booking
  // asked nothing.
  EXPECT_EQ(dialogos->caixas.size(), 2u);
  ESPERAR_QUE(no_log("Reservado: ZAV1310."), 5000);
  EXPECT_EQ(lotes(),
            (std::vector<Json>{Json{
                {"itens", {{{"numero", "ZAV1310"}, {"perna", 1}, {"data_voo", "2025-03-07"}}}}}}));
  EXPECT_TRUE(pagina->bt_reservar()->habilitado());
}

TEST_F(Reservar, ChaveRepetidaReservaALinhaEscolhida) {
  // The site sent one key twice, the second time with another departure.
  abrir_com(Json::array({voo_json("ZAV1310"), voo_json("ZAV1310", {{"partida_local", "18:00"}})}));
  ASSERT_EQ(t->linhas(), 2);
  // Ids must differ even with equal keys: the page goes from the selected row to its flight, and
  // with one id for both it could not tell 14:00 from 18:00.
  EXPECT_NE(t->id(0), t->id(1));
  t->setCurrentItem(t->topLevelItem(1));
  dialogos->respostas = {false};
  pagina->reservar();
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_NE(dialogos->caixas[0].texto.find("Partida 18:00"), std::string::npos)
      << dialogos->caixas[0].texto;
}

TEST_F(Reservar, RecusaDoSiteReabilitaEMostraAMensagem) {
  abrir_com(dia());
  // Set after abrir_com(), which scripts the same route to accept; this reply takes its place.
  site.rota("POST /api/acars/reservas/lote",
            Resposta{409, R"({"erro":"Limite de 5 reservas: você tem 5 e pediu mais 1."})"});
  selecionar("ZAV1310");
  dialogos->respostas = {true};
  QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
  EXPECT_FALSE(pagina->bt_reservar()->habilitado());
  ESPERAR_QUE(pagina->bt_reservar()->habilitado(), 5000);
  // The question and then the error, which shows the site's own words; the log has the same words
  // after "Erro: ".
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[1].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[1].texto, "Limite de 5 reservas: você tem 5 e pediu mais 1.");
  EXPECT_TRUE(no_log("Erro: Limite de 5 reservas: você tem 5 e pediu mais 1."));
  // Nothing reloaded, page unchanged.
  esperar_tarefas();
  // Still the single load from opening the page: a refusal reloads nothing.
  EXPECT_EQ(site.contar("GET", "/api/acars/voos"), 1);
  EXPECT_EQ(site.contar("GET", "/api/acars/eu"), 1);
  EXPECT_EQ(app->pagina_atual(), "reservar");
}

TEST_F(Reservar, SemConexaoNaoCarregaNemReserva) {
  // No config is written, so the app has no key and does not connect.
  abrir();
  app->ir("reservar");
  PaginaReservar* p = app->pagina_reservar();
  EXPECT_EQ(p->planejar_viagem(), nullptr);
  p->reservar();
  esperar_tarefas();
  // Without a connection neither action says anything: no planner, no box and no request.
  EXPECT_TRUE(dialogos->caixas.empty());
  EXPECT_TRUE(site.pedidos().empty());
  EXPECT_FALSE(app->sessao().voos_dia().has_value());
}

// ---- The planner ------------------------------------------------------------

Json aeroportos_json() {
  // SBRJ comes before SBGL on purpose of order: both are in Rio de Janeiro, and the planner lists
  // them as they come here.
  return Json::array(
      {{{"icao", "SBKP"}, {"lat", -23.0}, {"lon", -47.1}, {"cidade", "Campinas"}},
       {{"icao", "SBRJ"}, {"lat", -22.9}, {"lon", -43.2}, {"cidade", "Rio de Janeiro"}},
       {{"icao", "SBGL"}, {"lat", -22.8}, {"lon", -43.3}, {"cidade", "Rio de Janeiro"}},
       {{"icao", "SBBE"}, {"lat", -1.4}, {"lon", -48.5}, {"cidade", "Belém"}}});
}

Json viagens_json() {
  // Every leg has the same hours, while each trip has its own, so the test can tell which of the
  // two a row shows.
  auto trecho = [](const std::string& numero, int perna, int pernas, const std::string& o,
                   const std::string& d, const std::string& sit) {
    return Json{{"numero", numero},
                {"perna", perna},
                {"pernas", pernas},
                {"data_voo", "2025-03-07"},
                {"origem", o},
                {"destino", d},
                {"partida_local", "06:40"},
                {"chegada_local", "07:55"},
                {"matricula", "PR-ZTB"},
                {"icao_tipo", "AT76"},
                {"situacao", sit}};
  };
  // A direct trip, a free one with a connection, and one whose second leg the pilot already has.
  // ZAV2 is leg 1 of 2 and yet part of a connection: the trip goes on with ZAV3.
  return Json{{"viagens",
               {{{"trechos", {trecho("ZAV1", 1, 1, "SBKP", "SBGL", "livre")}},
                 {"conexoes", 0},
                 {"livre", true},
                 {"partida", "06:40"},
                 {"chegada", "07:55"},
                 {"minutos", 75}},
                {{"trechos",
                  {trecho("ZAV2", 1, 2, "SBKP", "SBBE", "livre"),
                   trecho("ZAV3", 1, 1, "SBBE", "SBGL", "livre")}},
                 {"conexoes", 1},
                 {"livre", true},
                 {"partida", "08:00"},
                 {"chegada", "15:00"},
                 {"minutos", 420}},
                {{"trechos",
                  {trecho("ZAV4", 1, 1, "SBKP", "SBBE", "livre"),
                   trecho("ZAV5", 1, 1, "SBBE", "SBGL", "reservado")}},
                 {"conexoes", 1},
                 {"livre", false},
                 {"partida", "09:00"},
                 {"chegada", "16:00"},
                 {"minutos", 420}}}}};
}

// Adds an open planner window to the booking fixture. abrir_planejador() sets `pagina` and `j` but
// not the table `t`, so the row helpers of Reservar are not for these tests; the planner has its
// own table.
class Planejador : public Reservar {
 protected:
  void SetUp() override {
    Reservar::SetUp();
    site.rota("GET /api/conexoes", viagens_json());
    site.rota("POST /api/acars/reservas/lote", Json{{"ok", true}});
  }
  // Connects with that airports reply and opens the planner once it is in.
  void abrir_planejador(const Resposta& aeroportos = Resposta{200, aeroportos_json().dump()}) {
    site.rota("GET /api/aeroportos", aeroportos);
    site.rota("GET /api/acars/eu", perfil_piloto());
    gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
    abrir();
    // Either outcome ends the wait: airports in the session, or an error line in the log. That
    // lets the same helper open the planner after a reply that fails.
    auto respondeu = [&] {
      for (const auto& l : linhas_log())
        if (l.rfind("Erro: ", 0) == 0) return true;
      return !app->sessao().ordem_aeroportos().empty();
    };
    ESPERAR_QUE(respondeu(), 5000);
    pagina = app->pagina_reservar();
    // Set before the planner opens, so that its first search already takes its date from this
    // clock.
    pagina->usar_relogio(relogio);
    QTest::mouseClick(pagina->bt_planejar(), Qt::LeftButton);
    j = app->findChild<JanelaPlanejador*>();
    ASSERT_NE(j, nullptr);
  }
  void procurar_de_campinas_ao_galeao() {
    j->saindo()->setCurrentText("Campinas — SBKP");
    j->indo()->setCurrentText("Rio de Janeiro — SBGL");
    QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
  }
  // `alvo` has the query as well, so the airports and the date asked for can be compared, not just
  // the number of searches.
  std::vector<std::string> buscas() const {
    std::vector<std::string> r;
    for (const auto& p : site.pedidos())
      if (p.caminho == "/api/conexoes") r.push_back(p.alvo);
    return r;
  }

  RelogioVirtual relogio{1741305600.0 + 3 * 3600 - 60};  // 2025-03-07 02:59 UTC
  // Becomes null by itself when the window is destroyed, so a test can close the planner and still
  // ask about it.
  QPointer<JanelaPlanejador> j;
};

TEST_F(Planejador, AeroportosBuscaDoDiaDeBrasiliaEResultado) {
  abrir_planejador();
  EXPECT_EQ(j->windowTitle(), "Planejar viagem");
  EXPECT_EQ(j->size(), QSize(900, 520));
  QStringList nomes;
  for (int i = 0; i < j->saindo()->count(); ++i) nomes << j->saindo()->itemText(i);
  EXPECT_EQ(nomes, (QStringList{"Belém — SBBE", "Campinas — SBKP", "Rio de Janeiro — SBRJ",
                                "Rio de Janeiro — SBGL"}));
  EXPECT_EQ(j->status()->text(), "Escolha origem e destino e clique em Procurar.");

  // Nothing chosen yet: no search.
  QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
  EXPECT_EQ(j->status()->text(), "Escolha origem e destino e clique em Procurar.");

  // 02:59 UTC is still the previous day in Brasília; 03:00 is the new one.
  procurar_de_campinas_ao_galeao();
  EXPECT_EQ(j->status()->text(), "Procurando…");
  // Off while the search runs, so a second click cannot start another one over it.
  EXPECT_FALSE(j->bt_procurar()->habilitado());
  // The next click would be lost on a disabled button.
  ESPERAR_QUE(j->bt_procurar()->habilitado(), 5000);
  // From 02:59 to 03:00 UTC, which is midnight in Brasília: the same search now asks for the 7th
  // instead of the 6th.
  relogio.avancar(60);
  QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
  ESPERAR_IGUAL(buscas().size(), 2u, 5000);
  EXPECT_EQ(buscas(),
            (std::vector<std::string>{"/api/conexoes?origem=SBKP&destino=SBGL&data=2025-03-06",
                                      "/api/conexoes?origem=SBKP&destino=SBGL&data=2025-03-07"}));
  ESPERAR_QUE(j->bt_procurar()->habilitado(), 5000);

  Tabela* r = j->tabela();
  EXPECT_EQ(j->status()->text(),
            "3 opções hoje. Conexões de 40 min a 5 h nas bases. Dê dois cliques para reservar.");
  // Only the trips count as rows here; the legs are their children and are reached by ids such as
  // "1.0".
  ASSERT_EQ(r->linhas(), 3);
  EXPECT_EQ(r->celula_de("0", "tipo"), "direto");
  EXPECT_EQ(r->celula_de("1", "tipo"), "1 conexão");
  EXPECT_EQ(r->celula_de("1", "hora"), "08:00 → 15:00");
  // The trip's own 420 minutes, not a sum of the 75 minutes of each leg.
  EXPECT_EQ(r->celula_de("1", "tempo"), "7h00");
  EXPECT_EQ(r->celula_de("1.0", "trechos"),
            "ZAV2 (trecho 1/2)  SBKP 06:40 → SBBE 07:55 BRT  ·  PR-ZTB ATR 72-600");
  EXPECT_EQ(r->celula_de("2", "trechos"), "algum trecho não está livre");
  EXPECT_EQ(r->tags_de("2"), (QStringList{"viagem", "fechado"}));
  EXPECT_EQ(r->tags_de("2.1"), QStringList{"fechado"});
  EXPECT_TRUE(r->item("1")->isExpanded());
  EXPECT_EQ(r->item("1")->childCount(), 2);
  // The trip's row is bold and its legs are not, which sets the groups apart in the open tree.
  EXPECT_TRUE(r->item("0")->font(1).bold());
  EXPECT_FALSE(r->item("1.0")->font(1).bold());

  // A search that fails leaves the table and the trips, and "Procurando…".
  site.rota("GET /api/conexoes", Resposta{500, R"({"erro":"Falha na busca."})"});
  QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
  ESPERAR_QUE(no_log("Erro: Falha na busca."), 5000);
  ESPERAR_QUE(j->bt_procurar()->habilitado(), 5000);
  EXPECT_EQ(j->status()->text(), "Procurando…");
  EXPECT_EQ(r->linhas(), 3);
  // Rows and trips must stay together: a row's id is a place in this list, and the old rows can
  // still be chosen.
  EXPECT_EQ(j->viagens().size(), 3u);

  // No trips at all.
  site.rota("GET /api/conexoes", Json{{"viagens", Json::array()}});
  QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
  ESPERAR_IGUAL(j->status()->text().toStdString(),
                std::string("Nenhuma viagem hoje entre essas cidades (com até 2 trocas de avião)."),
                5000);
  // An empty answer clears the table, unlike a failed one, which leaves it as it was.
  EXPECT_EQ(r->linhas(), 0);
}

TEST_F(Planejador, TrechoEscolhidoReservaAViagemEFecha) {
  abrir_planejador();
  procurar_de_campinas_ao_galeao();
  ESPERAR_IGUAL(j->tabela()->linhas(), 3, 5000);

  // Nothing selected: nothing happens.
  QTest::mouseClick(j->bt_reservar(), Qt::LeftButton);
  // Neither a notice nor a question when no row is chosen, unlike the booking page, which asks for
  // a choice.
  EXPECT_TRUE(dialogos->caixas.empty());

  // A trip with a closed leg: told, in the planner.
  j->tabela()->selecionar("2.0");
  QTest::mouseClick(j->bt_reservar(), Qt::LeftButton);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].texto, "Algum trecho desta viagem não está livre.");

  // No to the question: nothing sent, the planner stays.
  j->tabela()->selecionar("1.1");
  // Two answers in order: no for the click just below, yes for the double click further down.
  dialogos->respostas = {false, true};
  QTest::mouseClick(j->bt_reservar(), Qt::LeftButton);
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[1].texto,
            "Reservar a viagem 08:00 → 15:00 BRT (2 trechos)?\n\nVocê voa um trecho de cada vez pelo "
            "Darevuze.");
  EXPECT_TRUE(j->isVisible());

  // Yes, by a double click on the leg row: every leg of its trip, and the
  // planner closes without waiting.
  emit j->tabela()->itemDoubleClicked(j->tabela()->item("1.1"), 0);
  // The window may already be destroyed or just hidden; the first test keeps a null pointer from
  // being used.
  EXPECT_FALSE(j && j->isVisible());
  ESPERAR_QUE(no_log("Reservado: ZAV2, ZAV3."), 5000);
  // A single batch with both legs, though one leg row was clicked; the refusal before it sent
  // nothing.
  EXPECT_EQ(lotes(), (std::vector<Json>{Json{
                         {"itens",
                          {{{"numero", "ZAV2"}, {"perna", 1}, {"data_voo", "2025-03-07"}},
                           {{"numero", "ZAV3"}, {"perna", 1}, {"data_voo", "2025-03-07"}}}}}}));
  EXPECT_EQ(app->pagina_atual(), "inicio");
}

TEST_F(Planejador, FechadoDuranteABuscaIgnoraAResposta) {
  abrir_planejador();
  procurar_de_campinas_ao_galeao();
  j->close();
  // Closing destroys the window, and the pointer turns null. The search it started is still
  // counted by the site below.
  ESPERAR_QUE(j.isNull(), 5000);
  ESPERAR_IGUAL(site.contar("GET", "/api/conexoes"), 1, 5000);
  // The reply arrives for a window that is gone: nothing breaks, nothing shows.
  esperar_tarefas();
  EXPECT_TRUE(dialogos->caixas.empty());
  // The reply must not reach the destroyed window; a failure while handling it would leave this
  // line in the log.
  EXPECT_FALSE(no_log("Erro: falha inesperada"));
}

TEST_F(Planejador, VariosAbertosSemAeroportosFicamVazios) {
  abrir_planejador(Resposta{500, R"({"erro":"fora do ar"})"});
  EXPECT_TRUE(no_log("Erro: fora do ar"));
  JanelaPlanejador* a = j;
  // Opened by the call and not by the button. Each call gives a new window, so two planners can be
  // open at once.
  JanelaPlanejador* b = app->pagina_reservar()->planejar_viagem();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->saindo()->count(), 0);
  QTest::mouseClick(a->bt_procurar(), Qt::LeftButton);
  esperar_tarefas();
  // With empty lists there is no origin or destination, so the click asks the site for nothing.
  EXPECT_EQ(site.contar("GET", "/api/conexoes"), 0);
}

}  // namespace
}  // namespace darevuze::ui::teste
