/*
 * Checks how a reservation becomes the fields and the address of a SimBrief dispatch page. The
 * reservation tests start from one sample, replace some of its keys and pass it through
 * ler_reserva. campos_simbrief then gives an ordered list of name and value pairs, and
 * endereco_simbrief puts them behind the base address as a form-encoded query. A malformed
 * departure time or a missing aircraft type must raise an error, not yield a half-filled page.
 */
#include "site/simbrief.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace darevuze::site {
namespace {

// Keys in extra replace the sample's or are appended, so a test states just what differs.
Json reserva_exemplo(Json extra = Json::object()) {
  Json r = {{"id", 57},
            {"numero", "ZAV1234"},
            {"data_voo", "2025-03-07"},
            {"partida_local", "06:05"},
            {"partida_utc", "2025-03-07 09:05:00"},
            {"origem", "SBGR"},
            {"destino", "SBRF"},
            {"matricula", "PR-ZVA"},
            {"modelo", "Airbus A320neo"},
            {"icao_tipo", "A20N"},
            {"duracao_min", 95}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

Reserva ler(const Json& j) {
  return ler_reserva(j);
}

TEST(SimBrief, CamposDaReservaDeExemploNaOrdemDaPagina) {
  // A vector of pairs, so the order counts as well as the values. The departure 2025-03-07
  // 09:05:00 gives 07MAR25 with hour 9 and minute 5, unpadded, and 95 minutes give 1 h 35.
  const std::vector<std::pair<std::string, std::string>> esperados = {
      {"airline", "ZAV"},
      {"fltnum", "1234"},
      {"callsign", "ZAV1234"},
      {"type", "A20N"},
      {"reg", "PR-ZVA"},
      {"orig", "SBGR"},
      {"dest", "SBRF"},
      {"date", "07MAR25"},
      {"deph", "9"},
      {"depm", "5"},
      {"steh", "1"},
      {"stem", "35"},
      {"static_id", "ZAV_R57"},
      {"units", "KGS"},
      {"planformat", "LIDO"},
      {"navlog", "1"},
      {"maps", "detail"},
      {"notams", "1"},
      {"manualrmk", "RAZURAD LINHAS AEREAS - DESPACHO OPERACIONAL ZAV OCC RECIFE"},
  };
  EXPECT_EQ(campos_simbrief(ler(reserva_exemplo())), esperados);
}

TEST(SimBrief, CasosDosCampos) {
  struct Caso {
    const char* nome;
    Json extra;
    const char* chave;
    std::string valor;
  };
  // ZAV is removed wherever it occurs, but in one pass: ZAZAVV1 loses the middle ZAV, and the new
  // ZAV that forms from the rest stays. callsign keeps the number whole. Block hours do not wrap
  // at a day, so 1500 minutes give 25.
  const std::vector<Caso> casos = {
      {"numero sem ZAV fica igual", {{"numero", "RZ1234"}}, "fltnum", "RZ1234"},
      {"todo ZAV sai", {{"numero", "ZAV12ZAV"}}, "fltnum", "12"},
      {"uma passada so", {{"numero", "ZAZAVV1"}}, "fltnum", "ZAV1"},
      {"indicativo inteiro", {{"numero", "ZAV12ZAV"}}, "callsign", "ZAV12ZAV"},
      {"meia-noite", {{"partida_utc", "2024-12-31 00:00:59"}}, "deph", "0"},
      {"dezembro", {{"partida_utc", "2024-12-31 00:00:59"}}, "date", "31DEC24"},
      {"ano 2000", {{"partida_utc", "2000-02-29 23:59:00"}}, "date", "29FEB00"},
      {"minutos", {{"partida_utc", "2000-02-29 23:59:00"}}, "depm", "59"},
      {"hora cheia de bloco", {{"duracao_min", 120}}, "stem", "0"},
      {"bloco curto", {{"duracao_min", 45}}, "steh", "0"},
      {"bloco longo", {{"duracao_min", 1500}}, "steh", "25"},
      {"id em texto", {{"id", "R-9"}}, "static_id", "ZAV_RR-9"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string valor = "(ausente)";
    for (const auto& [k, v] : campos_simbrief(ler(reserva_exemplo(c.extra))))
      if (k == c.chave) valor = v;
    EXPECT_EQ(valor, c.valor);
  }
}

TEST(SimBrief, PartidaForaDoPadraoFalhaAntes) {
  // The layout must match to the character and the date must exist: 2025-02-29 is refused,
  // although 2000-02-29 passes above because 2000 was a leap year.
  for (const char* utc : {"2025-03-07 9:05:00", "2025-03-07T09:05:00", "2025-13-07 09:05:00",
                          "2025-02-29 09:05:00", "2025-03-07 24:00:00", "2025-03-07 09:60:00",
                          "2025-03-07 09:05", "", "2025-03-07 09:05:00Z", "abcd-ef-gh ij:kl:mn"}) {
    SCOPED_TRACE(utc);
    // Reading must accept these texts; it is building the address that fails. Outside the try, an
    // error from reading is not mistaken for the expected one.
    const Reserva r = ler(reserva_exemplo({{"partida_utc", utc}}));
    try {
      endereco_simbrief(r, "https://dispatch.example");
      FAIL() << "sem erro";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "A reserva ZAV1234 tem um horário de partida inválido (\"" +
                                           std::string(utc) + "\").");
    }
  }
}

TEST(SimBrief, SemTipoDeAeronaveFalha) {
  const Reserva r = ler(reserva_exemplo({{"icao_tipo", nullptr}}));
  EXPECT_THROW(campos_simbrief(r), std::runtime_error);
}

TEST(SimBrief, EnderecoComAConsultaDeFormulario) {
  const std::string e = endereco_simbrief(ler(reserva_exemplo()), "https://dispatch.example//");
  EXPECT_EQ(
      e,
      "https://dispatch.example/options/custom?airline=ZAV&fltnum=1234&callsign=ZAV1234&type=A20N"
      "&reg=PR-ZVA&orig=SBGR&dest=SBRF&date=07MAR25&deph=9&depm=5&steh=1&stem=35"
      "&static_id=ZAV_R57&units=KGS&planformat=LIDO&navlog=1&maps=detail&notams=1"
      "&manualrmk=RAZURAD+LINHAS+AEREAS+-+DESPACHO+OPERACIONAL+ZAV+OCC+RECIFE");
}

TEST(SimBrief, CodificacaoDeFormulario) {
  // Unlike the ids of the weather query, a blank becomes + here and / becomes %2F. An empty value
  // keeps its name and equals sign.
  EXPECT_EQ(
      consulta_formulario({{"a b", "x y"}, {"reg", "PR/ZV&A=1"}, {"k", "São~._-"}, {"v", ""}}),
      "a+b=x+y&reg=PR%2FZV%26A%3D1&k=S%C3%A3o~._-&v=");
}

}  // namespace
}  // namespace darevuze::site
