/*
 * Checks the readers that turn the site's JSON replies into typed values, and the helpers for ids
 * and weight units. A table-driven suite starts from a complete reply, has aplicar change one
 * place in it, and hands the result to one reader, expecting either acceptance or an exact error
 * text that names the field's path. The plain tests then look at the values the readers return:
 * defaults for missing fields, empty optionals, and the received JSON kept beside the parsed
 * fields. The base replies are built afresh by functions, so one case cannot affect another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reserva_teste.h"
#include "site/mensagens.h"

namespace darevuze::site {
namespace {

using teste::reserva_base;

// Leaves out horas, voos_aprovados, antecedencia_min and max_reservas, so the tests can see their
// defaults. Adding one of these keys here would change what PerfilMinimo expects.
Json perfil_base() {
  return {{"piloto", {{"nome", "Ana"}, {"codigo", "ZIV001"}}},
          {"patente", "Comandante"},
          {"proxima_patente", {{"nome", "Master"}, {"horas", 500}}},
          {"reservas", Json::array({reserva_base()})},
          {"voo_aberto", {{"id", 9}}},
          {"tipos", {"A320", "B738"}}};
}

// Has no pernas, perna, proxima, piloto or rota_voo: VooDoHorarioEBriefing counts on their absence
// to check the defaults.
Json voo_base() {
  return {{"numero", "ZAV1"},         {"data_voo", "2025-03-01"},     {"origem", "SBGR"},
          {"destino", "SBRJ"},        {"cidade_origem", "Guarulhos"}, {"cidade_destino", "Rio"},
          {"partida_local", "04:30"}, {"chegada_local", "05:30"},     {"duracao_min", 60},
          {"matricula", "PR-ZAV"},    {"icao_tipo", "A320"},          {"situacao", "livre"}};
}

Json trecho_base() {
  return {{"numero", "ZAV1"},
          {"perna", 1},
          {"pernas", 1},
          {"data_voo", "2025-03-01"},
          {"origem", "SBGR"},
          {"destino", "SBRJ"},
          {"partida_local", "10:00"},
          {"chegada_local", "11:00"},
          {"matricula", "PR-ZAV"},
          {"icao_tipo", "A320"},
          {"situacao", "livre"}};
}

// One trip holding one leg is enough to check index paths two lists deep, such as
// viagens[0].trechos[0].situacao.
Json conexoes_base() {
  return {{"viagens", Json::array({{{"trechos", Json::array({trecho_base()})},
                                    {"conexoes", 0},
                                    {"livre", true},
                                    {"partida", "10:00"},
                                    {"chegada", "11:00"},
                                    {"minutos", 60}}})}};
}

// tow is required once zfw is present: the cases refuse zfw without tow but accept a plan with
// neither. unidade is left out, which lets the reader's default show.
Json briefing_base() {
  return {{"reserva", reserva_base()},
          {"ofp",
           {{"pesos", {{"pax", 150}, {"zfw", 60000}, {"tow", 72000}}},
            {"combustivel", {{"viagem", 5000.5}}}}},
          {"aeroportos", Json::array({{{"icao", "SBGR"}, {"nome", "Guarulhos"}}})}};
}

Json info_base() {
  return {{"voo_id", 901}, {"numero", "ZAV1"}, {"origem", "SBGR"}, {"destino", "SBRJ"}};
}

// nota accepts text, a number or null, but its key must be present; observacoes may be missing
// altogether.
Json fim_base() {
  return {{"status", "aprovado"}, {"nota", 95}, {"observacoes", {"ok"}}};
}

// matricula is null rather than left out: the reader accepts null here but reports a missing key.
// The cases show the same distinction for numero.
Json historico_base() {
  return {{"voos", Json::array({{{"id", 12},
                                 {"data", "2025-03-01"},
                                 {"numero", "ZAV1"},
                                 {"origem", "SBGR"},
                                 {"destino", "SBRJ"},
                                 {"matricula", nullptr},
                                 {"icao_tipo", "A320"},
                                 {"minutos_voo", 61},
                                 {"status", "aprovado"}}})}};
}

Json detalhe_base() {
  return {{"voo",
           {{"numero", "ZAV1"}, {"origem", "SBGR"}, {"destino", "SBRJ"}, {"status", "pendente"}}},
          {"eventos", Json::array({{{"t", nullptr}, {"tipo", "alerta"}, {"texto", "Freio"}}})}};
}

// The totals mix whole and decimal numbers, and notas_100 is null, which the reader must turn into
// an empty optional and not into zero.
Json estatisticas_base() {
  return {{"totais",
           {{"minutos", 120},
            {"voos", 2},
            {"distancia", 400.5},
            {"combustivel", 5000},
            {"nota_media", 87.5},
            {"pouso_medio", 150},
            {"melhor_pouso", 80},
            {"pontuais", 1},
            {"com_horario", 2},
            {"mais_longo", 70},
            {"notas_100", nullptr}}},
          {"por_mes", Json::array({{{"mes", "2025-03"}, {"minutos", 120}}})},
          {"pousos", Json::array({{{"faixa", 1}, {"n", 2}}})},
          {"por_tipo", Json::array({{{"icao_tipo", "A320"}, {"voos", 2}, {"minutos", 120}}})},
          {"rotas", Json::array({{{"origem", "SBGR"}, {"destino", "SBRJ"}, {"voos", 2}}})}};
}

// The reply is a list at the top level, so error paths start with an index: a bad latitude is
// reported as [0].lat.
Json aeroportos_base() {
  return Json::array(
      {{{"icao", "SBGR"}, {"lat", -23.43}, {"lon", -46.47}, {"cidade", "Guarulhos"}}});
}

using Leitor = std::function<void(const Json&)>;
// Each wrapper throws away the reader's result, because the readers return different types and the
// table needs one callable type. What the cases observe is just whether a reader throws, and with
// which message.
const Leitor PERFIL = [](const Json& j) { ler_perfil(j); };
const Leitor VOOS = [](const Json& j) { ler_voos_dia(j); };
const Leitor CONEXOES = [](const Json& j) { ler_conexoes(j); };
const Leitor BRIEFING = [](const Json& j) { ler_briefing(j); };
const Leitor INFO = [](const Json& j) { ler_info_voo(j); };
const Leitor FIM = [](const Json& j) { ler_resposta_fim(j); };
const Leitor HISTORICO = [](const Json& j) { ler_historico(j); };
const Leitor DETALHE = [](const Json& j) { ler_detalhe_voo(j); };
const Leitor ESTATISTICAS = [](const Json& j) { ler_estatisticas(j); };
const Leitor AEROPORTOS = [](const Json& j) { ler_aeroportos(j); };
const Leitor CHAVE = [](const Json& j) { ler_chave(j); };

// Compared with c.valor in aplicar as an ordinary JSON string, so a case cannot use this exact
// text as a value to insert.
const std::string REMOVER = "<remover>";

// One row of the table: base is changed at ponteiro, passed to ler, and the outcome compared with
// erro. ponteiro is written with slashes and erro with dots and brackets, so /reservas/0/id goes
// with reservas[0].id.
struct CasoLeitura {
  // Becomes the last part of the test name, so it must be unique within the suite and use only
  // ASCII letters, digits and underscores, as GoogleTest demands.
  const char* nome;
  Leitor ler;
  Json base;
  std::string ponteiro;  // json pointer to change; "" is the whole reply
  Json valor;            // REMOVER removes the field
  std::string erro;      // "" when the reply is accepted
};

// Failures name the case, not its bytes.
void PrintTo(const CasoLeitura& c, std::ostream* os) {
  *os << c.nome;
}

// Builds the exact message expected for a missing field; the reader must give the full path, as in
// sem("ofp.pesos.tow"). The chave cases show that blank text is reported as missing too.
std::string sem(const std::string& campo) {
  return "Resposta do site sem o campo \"" + campo + "\".";
}
// Expected when the field exists but holds a kind the reader refuses, which includes null for
// required fields such as voo_id.
std::string tipo(const std::string& campo) {
  return "Resposta do site com o campo \"" + campo + "\" de tipo errado.";
}

// Takes the reply by value, so the case's base stays as it was. For /piloto/nome with REMOVER, the
// parent pointer selects piloto and the last token, nome, is erased from it.
Json aplicar(Json j, const CasoLeitura& c) {
  // The empty pointer stands for the whole reply, and base is then ignored. It has no last token,
  // so it must be handled before back is called.
  if (c.ponteiro.empty()) return c.valor;
  const Json::json_pointer p(c.ponteiro);
  // erase by name works on objects and throws on a list, so REMOVER cannot drop a list element.
  // Plain assignment through the pointer creates a missing last key, which is how cases add /horas
  // or /antecedencia_min to a base without them.
  if (c.valor == REMOVER)
    j[p.parent_pointer()].erase(p.back());
  else
    j[p] = c.valor;
  return j;
}

class Leitura : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(Leitura, CamposObrigatoriosOpcionaisETipos) {
  const CasoLeitura& c = GetParam();
  const Json j = aplicar(c.base, c);
  // Returning here matters: falling through would reach FAIL for a reply that was rightly
  // accepted.
  if (c.erro.empty()) {
    EXPECT_NO_THROW(c.ler(j)) << j.dump();
    return;
  }
  // Just ErroSite is caught. An exception of another type, such as one from the JSON library,
  // leaves the test body and GoogleTest records a failure, so a reader may not let those through.
  try {
    c.ler(j);
    FAIL() << "aceitou " << j.dump();
  } catch (const ErroSite& e) {
    EXPECT_EQ(std::string(e.what()), c.erro);
    // An error found while reading a reply carries no code.
    EXPECT_FALSE(e.codigo.has_value());
  }
}

// Missing, null and wrongly typed are tested apart, because the readers treat them differently:
// reservas is refused as null, horas is not. Whole numbers may arrive as 30.0 but not 30.5, and
// true is not a number. Ids may be numbers or text, not null or booleans. Some fields depend on
// others: with pernas at 2 perna becomes required, and with modelo null or empty icao_tipo does. A
// profile reservation needs the modelo key itself, while a briefing without it goes straight to
// icao_tipo; chegada_utc is the reverse, required just in the briefing.
INSTANTIATE_TEST_SUITE_P(
    Site, Leitura,
    ::testing::Values(
        // Every base reply is accepted as it is.
        CasoLeitura{"perfil_base", PERFIL, perfil_base(), "/patente", "Comandante", ""},
        CasoLeitura{"perfil_nao_objeto", PERFIL, perfil_base(), "", Json::array(),
                    "Resposta do site em formato inesperado."},
        CasoLeitura{"perfil_sem_reservas", PERFIL, perfil_base(), "/reservas", REMOVER,
                    sem("reservas")},
        CasoLeitura{"perfil_reservas_nulo", PERFIL, perfil_base(), "/reservas", nullptr,
                    tipo("reservas")},
        CasoLeitura{"perfil_sem_nome", PERFIL, perfil_base(), "/piloto/nome", REMOVER,
                    sem("piloto.nome")},
        CasoLeitura{"perfil_piloto_texto", PERFIL, perfil_base(), "/piloto", "Ana", tipo("piloto")},
        CasoLeitura{"perfil_horas_texto", PERFIL, perfil_base(), "/horas", "12,5", tipo("horas")},
        CasoLeitura{"perfil_horas_nulo", PERFIL, perfil_base(), "/horas", nullptr, ""},
        CasoLeitura{"perfil_proxima_nula", PERFIL, perfil_base(), "/proxima_patente", nullptr, ""},
        CasoLeitura{"perfil_proxima_sem_horas", PERFIL, perfil_base(), "/proxima_patente/horas",
                    REMOVER, sem("proxima_patente.horas")},
        CasoLeitura{"perfil_voo_aberto_sem_id", PERFIL, perfil_base(), "/voo_aberto/id", REMOVER,
                    sem("voo_aberto.id")},
        CasoLeitura{"perfil_tipos_misturados", PERFIL, perfil_base(), "/tipos/1", 5,
                    tipo("tipos[1]")},
        CasoLeitura{"perfil_antecedencia_fracao", PERFIL, perfil_base(), "/antecedencia_min", 30.5,
                    tipo("antecedencia_min")},
        CasoLeitura{"perfil_antecedencia_inteira_decimal", PERFIL, perfil_base(),
                    "/antecedencia_min", 30.0, ""},
        CasoLeitura{"perfil_max_reservas_logico", PERFIL, perfil_base(), "/max_reservas", true,
                    tipo("max_reservas")},
        CasoLeitura{"perfil_voos_aprovados_qualquer", PERFIL, perfil_base(), "/voos_aprovados",
                    "12", ""},
        CasoLeitura{"reserva_sem_id", PERFIL, perfil_base(), "/reservas/0/id", REMOVER,
                    sem("reservas[0].id")},
        CasoLeitura{"reserva_id_nulo", PERFIL, perfil_base(), "/reservas/0/id", nullptr,
                    tipo("reservas[0].id")},
        CasoLeitura{"reserva_id_logico", PERFIL, perfil_base(), "/reservas/0/id", false,
                    tipo("reservas[0].id")},
        CasoLeitura{"reserva_id_texto", PERFIL, perfil_base(), "/reservas/0/id", "57", ""},
        CasoLeitura{"reserva_duas_pernas_sem_perna", PERFIL, perfil_base(), "/reservas/0/pernas", 2,
                    sem("reservas[0].perna")},
        CasoLeitura{"reserva_uma_perna_sem_perna", PERFIL, perfil_base(), "/reservas/0/pernas", 1,
                    ""},
        CasoLeitura{"reserva_sem_modelo_no_perfil", PERFIL, perfil_base(), "/reservas/0/modelo",
                    REMOVER, sem("reservas[0].modelo")},
        CasoLeitura{"reserva_modelo_nulo_sem_tipo", PERFIL, perfil_base(), "/reservas/0/modelo",
                    nullptr, sem("reservas[0].icao_tipo")},
        CasoLeitura{"reserva_modelo_vazio_sem_tipo", PERFIL, perfil_base(), "/reservas/0/modelo",
                    "", sem("reservas[0].icao_tipo")},
        CasoLeitura{"reserva_duracao_texto", PERFIL, perfil_base(), "/reservas/0/duracao_min", "60",
                    tipo("reservas[0].duracao_min")},
        CasoLeitura{"reserva_cidade_nula", PERFIL, perfil_base(), "/reservas/0/cidade_origem",
                    nullptr, ""},
        CasoLeitura{"reserva_sem_chegada_utc_no_perfil", PERFIL, perfil_base(),
                    "/reservas/0/chegada_utc", REMOVER, ""},
        CasoLeitura{"briefing_sem_chegada_utc", BRIEFING, briefing_base(), "/reserva/chegada_utc",
                    REMOVER, sem("reserva.chegada_utc")},
        CasoLeitura{"briefing_reserva_sem_modelo", BRIEFING, briefing_base(), "/reserva/modelo",
                    REMOVER, sem("reserva.icao_tipo")},
        CasoLeitura{"briefing_ofp_nulo", BRIEFING, briefing_base(), "/ofp", nullptr, ""},
        CasoLeitura{"briefing_ofp_sem_pesos", BRIEFING, briefing_base(), "/ofp/pesos", REMOVER,
                    sem("ofp.pesos")},
        CasoLeitura{"briefing_zfw_sem_tow", BRIEFING, briefing_base(), "/ofp/pesos/tow", REMOVER,
                    sem("ofp.pesos.tow")},
        CasoLeitura{"briefing_sem_zfw_sem_tow", BRIEFING,
                    Json{{"reserva", reserva_base()},
                         {"ofp", {{"pesos", Json::object()}, {"combustivel", Json::object()}}}},
                    "/ofp/unidade", "lbs", ""},
        CasoLeitura{"briefing_combustivel_texto", BRIEFING, briefing_base(),
                    "/ofp/combustivel/viagem", "5000", tipo("ofp.combustivel.viagem")},
        CasoLeitura{"briefing_aeroporto_sem_icao", BRIEFING, briefing_base(), "/aeroportos/0/icao",
                    REMOVER, sem("aeroportos[0].icao")},
        CasoLeitura{"briefing_confere_texto", BRIEFING, briefing_base(), "/ofp_confere", "sim",
                    tipo("ofp_confere")},
        CasoLeitura{"voos_sem_lista", VOOS, Json{{"voos", Json::array({voo_base()})}}, "/voos",
                    REMOVER, sem("voos")},
        CasoLeitura{"voos_duas_pernas_sem_perna", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/pernas", 2, sem("voos[0].perna")},
        CasoLeitura{"voos_sem_cidade", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/cidade_origem", REMOVER, ""},
        CasoLeitura{"voos_cidade_nula", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/cidade_destino", nullptr, ""},
        CasoLeitura{"voos_cidade_numerica", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/cidade_destino", 5, tipo("voos[0].cidade_destino")},
        CasoLeitura{"voos_rota_nula", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/rota_voo", nullptr, ""},
        CasoLeitura{"voos_proxima_texto", VOOS, Json{{"voos", Json::array({voo_base()})}},
                    "/voos/0/proxima", "sim", tipo("voos[0].proxima")},
        CasoLeitura{"conexoes_trecho_sem_situacao", CONEXOES, conexoes_base(),
                    "/viagens/0/trechos/0/situacao", REMOVER,
                    sem("viagens[0].trechos[0].situacao")},
        CasoLeitura{"conexoes_sem_livre", CONEXOES, conexoes_base(), "/viagens/0/livre", REMOVER,
                    sem("viagens[0].livre")},
        CasoLeitura{"conexoes_viagens_objeto", CONEXOES, conexoes_base(), "/viagens",
                    Json::object(), tipo("viagens")},
        CasoLeitura{"info_sem_voo_id", INFO, info_base(), "/voo_id", REMOVER, sem("voo_id")},
        CasoLeitura{"info_voo_id_nulo", INFO, info_base(), "/voo_id", nullptr, tipo("voo_id")},
        CasoLeitura{"info_voo_id_texto", INFO, info_base(), "/voo_id", "abc", ""},
        CasoLeitura{"info_numero_numerico", INFO, info_base(), "/numero", 1234, tipo("numero")},
        CasoLeitura{"fim_sem_nota", FIM, fim_base(), "/nota", REMOVER, sem("nota")},
        CasoLeitura{"fim_nota_texto", FIM, fim_base(), "/nota", "A", ""},
        CasoLeitura{"fim_observacao_numerica", FIM, fim_base(), "/observacoes/0", 1,
                    tipo("observacoes[0]")},
        CasoLeitura{"historico_sem_numero", HISTORICO, historico_base(), "/voos/0/numero", REMOVER,
                    sem("voos[0].numero")},
        CasoLeitura{"historico_numero_nulo", HISTORICO, historico_base(), "/voos/0/numero", nullptr,
                    ""},
        CasoLeitura{"historico_sem_matricula", HISTORICO, historico_base(), "/voos/0/matricula",
                    REMOVER, sem("voos[0].matricula")},
        CasoLeitura{"historico_minutos_fracao", HISTORICO, historico_base(), "/voos/0/minutos_voo",
                    12.5, tipo("voos[0].minutos_voo")},
        CasoLeitura{"historico_nota_texto", HISTORICO, historico_base(), "/voos/0/nota", "95",
                    tipo("voos[0].nota")},
        CasoLeitura{"detalhe_sem_status", DETALHE, detalhe_base(), "/voo/status", REMOVER,
                    sem("voo.status")},
        CasoLeitura{"detalhe_evento_sem_t", DETALHE, detalhe_base(), "/eventos/0/t", REMOVER,
                    sem("eventos[0].t")},
        CasoLeitura{"detalhe_sem_eventos", DETALHE, detalhe_base(), "/eventos", REMOVER,
                    sem("eventos")},
        CasoLeitura{"estat_sem_nota_media", ESTATISTICAS, estatisticas_base(), "/totais/nota_media",
                    REMOVER, sem("totais.nota_media")},
        CasoLeitura{"estat_minutos_nulo", ESTATISTICAS, estatisticas_base(), "/totais/minutos",
                    nullptr, ""},
        CasoLeitura{"estat_faixa_texto", ESTATISTICAS, estatisticas_base(), "/pousos/0/faixa", "1",
                    tipo("pousos[0].faixa")},
        CasoLeitura{"estat_sem_rotas", ESTATISTICAS, estatisticas_base(), "/rotas", REMOVER,
                    sem("rotas")},
        CasoLeitura{"aeroportos_objeto", AEROPORTOS, aeroportos_base(), "", Json{{"icao", "SBGR"}},
                    "Resposta do site em formato inesperado."},
        CasoLeitura{"aeroportos_lat_texto", AEROPORTOS, aeroportos_base(), "/0/lat", "-23",
                    tipo("[0].lat")},
        CasoLeitura{"aeroportos_sem_cidade", AEROPORTOS, aeroportos_base(), "/0/cidade", REMOVER,
                    sem("[0].cidade")},
        CasoLeitura{"chave_ausente", CHAVE, Json{{"chave", "k"}}, "/chave", REMOVER, sem("chave")},
        CasoLeitura{"chave_em_branco", CHAVE, Json{{"chave", "k"}}, "/chave", "   ", sem("chave")},
        CasoLeitura{"chave_numerica", CHAVE, Json{{"chave", "k"}}, "/chave", 5, tipo("chave")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(LeituraPadroes, PerfilMinimo) {
  Json j = perfil_base();
  // These keys may be absent; the reader then gives empty optionals or an empty list instead of an
  // error.
  for (const char* k : {"proxima_patente", "voo_aberto", "tipos"}) j.erase(k);
  j["reservas"][0].erase("chegada_utc");
  const Perfil p = ler_perfil(j);
  EXPECT_EQ(p.piloto.codigo, "ZIV001");
  EXPECT_FALSE(p.proxima_patente.has_value());
  EXPECT_EQ(p.horas, 0.0);
  // voos_aprovados can hold text or a number as the site sent it, so its default can be a dash.
  EXPECT_EQ(p.voos_aprovados, "—");
  EXPECT_FALSE(p.voo_aberto.has_value());
  EXPECT_FALSE(p.simbrief_usuario.has_value());
  EXPECT_TRUE(p.tipos.empty());
  EXPECT_EQ(p.antecedencia_min, 30);
  EXPECT_EQ(p.max_reservas, 5);
  ASSERT_EQ(p.reservas.size(), 1u);
  const Reserva& r = p.reservas[0];
  EXPECT_EQ(r.id, 57);
  EXPECT_EQ(r.pernas, 1);
  // No value here although pernas is 1; VooHorario, checked further down, fills in 1 instead.
  EXPECT_FALSE(r.perna.has_value());
  EXPECT_EQ(r.chegada_local, "—");
  EXPECT_FALSE(r.chegada_utc.has_value());
  EXPECT_EQ(r.cidade_origem, "");
  EXPECT_FALSE(r.distancia_nm.has_value());
  EXPECT_EQ(r.bruto, j["reservas"][0]);
  EXPECT_EQ(p.bruto, j);
}

TEST(LeituraPadroes, PerfilCompleto) {
  Json j = perfil_base();
  j["horas"] = 12.5;
  j["voos_aprovados"] = 7;
  // A zero must be read as a present value; treating it as missing would lose the next rank's
  // hours.
  j["proxima_patente"]["horas"] = 0;
  // Both are set together: with several pernas the reader demands perna.
  j["reservas"][0]["pernas"] = 3;
  j["reservas"][0]["perna"] = 2;
  j["reservas"][0]["distancia_nm"] = 199.5;
  const Perfil p = ler_perfil(j);
  EXPECT_EQ(p.horas, 12.5);
  EXPECT_EQ(p.voos_aprovados, 7);
  ASSERT_TRUE(p.proxima_patente.has_value());
  EXPECT_EQ(p.proxima_patente->horas, 0.0);
  ASSERT_TRUE(p.voo_aberto.has_value());
  EXPECT_EQ(p.voo_aberto->id, 9);
  EXPECT_EQ(p.tipos, (std::vector<std::string>{"A320", "B738"}));
  EXPECT_EQ(p.reservas[0].perna, 2);
  EXPECT_EQ(p.reservas[0].distancia_nm, 199.5);
  EXPECT_EQ(p.reservas[0].modelo, "A320neo");
}

TEST(LeituraPadroes, VooDoHorarioEBriefing) {
  // at throws on an empty list, which fails the test, and the copy into v outlives the temporary
  // list.
  const VooHorario v = ler_voos_dia(Json{{"voos", Json::array({voo_base()})}}).at(0);
  EXPECT_EQ(v.pernas, 1);
  EXPECT_EQ(v.perna, 1);
  EXPECT_FALSE(v.proxima);
  EXPECT_FALSE(v.piloto.has_value());
  EXPECT_FALSE(v.rota_voo.has_value());

  Json bj = briefing_base();
  const Briefing b = ler_briefing(bj);
  EXPECT_FALSE(b.ofp_confere);
  EXPECT_FALSE(b.ofp_erro.has_value());
  ASSERT_TRUE(b.ofp.has_value());
  // The base has no unidade, so this is the reader's default, and em_kg treats it as kilograms.
  EXPECT_EQ(b.ofp->unidade, "kgs");
  EXPECT_TRUE(b.ofp->em_kg());
  EXPECT_EQ(b.ofp->combustivel.viagem, 5000.5);
  EXPECT_FALSE(b.ofp->combustivel.taxi.has_value());
  EXPECT_EQ(b.ofp->pesos.tow, 72000.0);
  ASSERT_EQ(b.aeroportos.size(), 1u);
  EXPECT_EQ(b.aeroportos[0].nome, "Guarulhos");
  EXPECT_FALSE(b.aeroportos[0].cidade.has_value());
  EXPECT_EQ(b.reserva.chegada_utc, "2025-03-01 14:00:00");

  // A null ofp means no plan and is no error; the reason then comes in ofp_erro as text.
  bj["ofp"] = nullptr;
  bj["ofp_erro"] = "Sem plano";
  const Briefing sem_plano = ler_briefing(bj);
  EXPECT_FALSE(sem_plano.ofp.has_value());
  EXPECT_EQ(sem_plano.ofp_erro, "Sem plano");
}

TEST(LeituraPadroes, InfoFimHistoricoEDetalhe) {
  Json ij = info_base();
  // The extra key is accepted and survives in bruto, which must equal the reply as received.
  ij["extra"] = {1, 2};
  const InfoVoo i = ler_info_voo(ij);
  EXPECT_EQ(i.voo_id, 901);
  EXPECT_EQ(i.matricula, "");
  EXPECT_EQ(i.partida_local, "");
  EXPECT_EQ(i.bruto, ij);

  Json fj = fim_base();
  fj.erase("observacoes");
  // A null nota comes back as a null JSON value, not replaced by a dash as the missing nota in the
  // flight detail is.
  fj["nota"] = nullptr;
  const RespostaFim f = ler_resposta_fim(fj);
  EXPECT_TRUE(f.observacoes.empty());
  EXPECT_TRUE(f.nota.is_null());

  const EntradaHistorico h = ler_historico(historico_base()).at(0);
  EXPECT_FALSE(h.matricula.has_value());
  EXPECT_EQ(h.numero, "ZAV1");
  EXPECT_EQ(h.minutos_voo, 61);
  EXPECT_FALSE(h.taxa_pouso_fpm.has_value());
  EXPECT_FALSE(h.nota.has_value());

  const DetalheVoo d = ler_detalhe_voo(detalhe_base());
  EXPECT_EQ(d.voo.nota, "—");
  EXPECT_EQ(d.voo.taxa_pouso_fpm, 0.0);
  EXPECT_FALSE(d.voo.minutos_voo.has_value());
  EXPECT_FALSE(d.voo.comentario_admin.has_value());
  ASSERT_EQ(d.eventos.size(), 1u);
  EXPECT_FALSE(d.eventos[0].t.has_value());
  EXPECT_EQ(d.eventos[0].penalidade, 0);
}

TEST(LeituraPadroes, EstatisticasFaixasAusentesContamZero) {
  Json j = estatisticas_base();
  // Band 3 appears twice and the first entry wins: the result is 4, not 9 and not the sum 13.
  // Bands without an entry, here 0, 2, 4 and 5, count zero, and the order in the reply does not
  // matter.
  j["pousos"] =
      Json::array({{{"faixa", 3}, {"n", 4}}, {{"faixa", 1}, {"n", 2}}, {{"faixa", 3}, {"n", 9}}});
  const Estatisticas s = ler_estatisticas(j);
  const std::vector<long long> esperado = {0, 2, 0, 4, 0, 0};
  for (long long f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(s.pousos_na_faixa(f), esperado[f]);
  }
  EXPECT_FALSE(s.totais.notas_100.has_value());
  EXPECT_EQ(s.totais.nota_media, 87.5);
}

TEST(LeituraPadroes, UnidadeDoPlano) {
  // Case is ignored but nothing is trimmed or guessed: " kg" with a leading space and a lone "k"
  // are not kilograms. An empty unit is not either, although an absent one is read as kgs.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"kgs", true}, {"KG", true}, {"Kgs", true}, {"lbs", false},
      {"k", false},  {"", false},  {" kg", false}};
  for (const auto& [unidade, kg] : casos) {
    SCOPED_TRACE(unidade);
    PlanoVoo p;
    p.unidade = unidade;
    EXPECT_EQ(p.em_kg(), kg);
  }
}

TEST(Ids, TextoCodificacaoEDigitos) {
  struct Caso {
    Json id;
    std::string texto, segmento;
    bool digitos;
  };
  // 57 as a number and as text give the same result. Encoding works on UTF-8 bytes, so ã becomes
  // %C3%A3, and a space becomes %20 rather than a plus. Segments that are just . or .. are encoded
  // because in a path they would mean the current or parent folder; the dot in v1.2 stays.
  // id_so_digitos rejects the minus sign and the empty text.
  const std::vector<Caso> casos = {
      {57, "57", "57", true},
      {"57", "57", "57", true},
      {-3, "-3", "-3", false},
      {"", "", "", false},
      {"abc", "abc", "abc", false},
      {"12a", "12a", "12a", false},
      {"a/b?c&d=e#f", "a/b?c&d=e#f", "a%2Fb%3Fc%26d%3De%23f", false},
      {"..", "..", "%2E%2E", false},
      {".", ".", "%2E", false},
      {"v1.2", "v1.2", "v1.2", false},
      {"São", "São", "S%C3%A3o", false},
      {"a b+c%", "a b+c%", "a%20b%2Bc%25", false},
  };
  for (const auto& c : casos) {
    // dump shows quotes, so a failure tells the number 57 from the text "57".
    SCOPED_TRACE(c.id.dump());
    EXPECT_EQ(texto_id(c.id), c.texto);
    EXPECT_EQ(codificar_componente(texto_id(c.id)), c.segmento);
    EXPECT_EQ(id_so_digitos(c.id), c.digitos);
  }
}

}  // namespace
}  // namespace darevuze::site
