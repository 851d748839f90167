/*
 * Checks the helpers that turn numbers, dates, codes and JSON values into the text shown on
 * screen. The tests run a helper over a table of inputs and expected strings, so a new rule is
 * usually one more row. An absent value goes in as std::nullopt or an empty string and must come
 * out as a fixed neutral text, never as an exception. Several helpers look alike but round or fall
 * back differently, and the tables are where those differences are pinned.
 */
#include "ui/kit/formatos.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace darevuze::ui {
namespace {

TEST(Formatos, HorasEMinutos) {
  struct Caso {
    std::optional<double> minutos;
    std::string esperado;
  };
  // Fractions of a minute are dropped, not rounded: 75.9 gives 1h15 and 61.999 gives 1h01. Hours
  // don't wrap at a day, so 1500 minutes is 25h00. A negative value takes the floored hour and a
  // positive remainder: -30 is -1 × 60 + 30, hence -1h30.
  const std::vector<Caso> casos = {
      {std::nullopt, "0h00"}, {0, "0h00"},     {59, "0h59"},     {60, "1h00"},
      {75.9, "1h15"},         {1500, "25h00"}, {61.999, "1h01"}, {-30, "-1h30"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.minutos ? std::to_string(*c.minutos) : "ausente");
    EXPECT_EQ(hm(c.minutos), c.esperado);
  }
}

TEST(Formatos, MilharArredondaPeloParMaisProximo) {
  struct Caso {
    std::optional<double> n;
    std::string esperado;
  };
  // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2, and 1234.5 goes down while
  // 1235.5 goes up. Rounding comes before grouping, which is why 999999.5 gains a digit and a
  // second dot. A value that rounds to zero loses its minus sign, and the sign doesn't count as a
  // digit when the dots are placed.
  const std::vector<Caso> casos = {
      {std::nullopt, "0"},
      {0.5, "0"},
      {1.5, "2"},
      {2.5, "2"},
      {999, "999"},
      {1000, "1.000"},
      {1234.5, "1.234"},
      {1235.5, "1.236"},
      {1234567, "1.234.567"},
      {-1500, "-1.500"},
      {-0.4, "0"},
      {-2.5, "-2"},
      {999999.5, "1.000.000"},
      {100000, "100.000"},
      {-999, "-999"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.n ? std::to_string(*c.n) : "ausente");
    EXPECT_EQ(milhar(c.n), c.esperado);
  }
}

TEST(Formatos, DiaMes) {
  struct Caso {
    std::optional<std::string> data;
    std::string esperado;
  };
  // The text is split at the dashes, the first part is dropped and the rest is joined in reverse
  // with slashes. Nothing checks that the parts are numbers, so "sem-traco-x" becomes x/traco, and
  // a year with a month leaves just the month.
  const std::vector<Caso> casos = {
      {"2025-03-07", "07/03"}, {std::nullopt, "/"},        {"", "/"},
      {"2025-12", "12"},       {"sem-traco-x", "x/traco"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.data.value_or("ausente"));
    EXPECT_EQ(dia_mes(c.data), c.esperado);
  }
}

// A flight's date reads the same on every page and in the logbook.
TEST(Formatos, DataCompleta) {
  struct Caso {
    std::optional<std::string> data;
    std::string esperado;
  };
  // The pattern must match digit by digit, so "2025-03-0x" comes back unchanged although its
  // length is right. A time after the date is cut off without any zone shift: 23:59:59 stays on
  // the 31st.
  const std::vector<Caso> casos = {
      {"2025-03-07", "07/03/2025"}, {"2024-12-31 23:59:59", "31/12/2024"},  // a UTC time: its date
      {std::nullopt, "—"},          {"", "—"},
      {"2025-3-7", "2025-3-7"},  // not the pattern: as sent
      {"2025-03", "2025-03"},       {"07/03/2025", "07/03/2025"},
      {"2025-03-0x", "2025-03-0x"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.data.value_or("ausente"));
    EXPECT_EQ(data_completa(c.data), c.esperado);
  }
}

TEST(Formatos, NumeroComoEnviado) {
  struct Caso {
    const char* json;
    std::string ponto;
    std::string virgula;
  };
  // The text comes from the parsed value, not from the characters received: 12.50 loses its last
  // zero and 1e3 becomes 1000.0. A whole number sent with a fraction keeps it (50.0), while an
  // integer gets none (60). The comma form swaps the decimal point and adds no thousands
  // separator.
  const std::vector<Caso> casos = {
      {"50.0", "50.0", "50,0"},
      {"12.50", "12.5", "12,5"},
      {"60", "60", "60"},
      {"0", "0", "0"},
      {"0.1", "0.1", "0,1"},
      {"-3.25", "-3.25", "-3,25"},
      {"1e3", "1000.0", "1000,0"},
      {"\"7\"", "7", "7"},
      {"123456789.125", "123456789.125", "123456789,125"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    EXPECT_EQ(texto_enviado(v), c.ponto);
    EXPECT_EQ(texto_virgula(v), c.virgula);
  }
}

TEST(Formatos, TabelasMostramCodigoDesconhecidoComoEle) {
  EXPECT_EQ(rotulo(TIPOS, "A20N"), "Airbus A320neo");
  EXPECT_EQ(rotulo(TIPOS, "B38M"), "Boeing 737 MAX 8");
  EXPECT_EQ(rotulo(TIPOS, "E195"), "E195");
  EXPECT_EQ(rotulo(SITUACAO, "reservado"), "Reservado por você");
  EXPECT_EQ(rotulo(SITUACAO, "cheio"), "cheio");
  EXPECT_EQ(rotulo(STATUS, "pendente"), "Em análise");
  EXPECT_EQ(rotulo(STATUS, ""), "");
  // procurar reports the miss that rotulo hides by handing the code back.
  EXPECT_FALSE(procurar(TIPOS, "E195").has_value());
  EXPECT_EQ(MESES[0], "jan");
  EXPECT_EQ(MESES[11], "dez");
  // Times are compared as strings, which follows clock order because hours and minutes have two
  // digits each. 05:00 itself is already outside the limit.
  EXPECT_LT(std::string("04:59"), std::string(MADRUGADA));
  EXPECT_FALSE(std::string("05:00") < std::string(MADRUGADA));
}

TEST(Formatos, HorasComZonaDuracoesContagensEAvioes) {
  // Every time carries its zone; no time, no zone.
  EXPECT_EQ(hora_brasilia("07:17"), "07:17 BRT");
  EXPECT_EQ(hora_z("10:17"), "10:17Z");
  EXPECT_EQ(hora_brasilia(""), "");
  EXPECT_EQ(hora_z(hora_utc("")), "");

  // Decimal hours round to the nearest minute, whereas hm truncates: 0.99999 h is 59.9994 minutes
  // and reads 1h00.
  const std::vector<std::pair<std::optional<double>, std::string>> horas = {
      {std::nullopt, "0h00"}, {0.0, "0h00"},     {72.2, "72h12"},
      {17.2, "17h12"},        {112.5, "112h30"}, {0.99999, "1h00"},
  };
  for (const auto& [h, esperado] : horas) EXPECT_EQ(horas_hm(h), esperado) << h.value_or(-1);

  EXPECT_EQ(contagem(0, "reserva", "reservas"), "0 reservas");
  EXPECT_EQ(contagem(1, "reserva", "reservas"), "1 reserva");
  EXPECT_EQ(contagem(2, "opção", "opções"), "2 opções");

  struct Aviao {
    std::optional<std::string_view> modelo, tipo;
    std::string esperado;
  };
  // An empty model or type counts as absent, so the next source in the chain is tried.
  const std::vector<Aviao> avioes = {
      {"Airbus A320neo", "A20N", "Airbus A320neo"},  // the site's model first
      {std::nullopt, "A20N", "Airbus A320neo"},      // then the type's name
      {"", "B38M", "Boeing 737 MAX 8"},
      {std::nullopt, "E195", "E195"},  // then the ICAO type itself
      {std::nullopt, std::nullopt, ""},
      {"", "", ""},
  };
  for (const auto& a : avioes) EXPECT_EQ(nome_aviao(a.modelo, a.tipo), a.esperado);
}

TEST(Formatos, CortarContaCaracteresNaoBytes) {
  struct Caso {
    std::string texto;
    std::size_t n;
    std::string esperado;
  };
  // In UTF-8 "aç" takes three bytes and the plane sign three as well, so a cut by bytes would
  // split a character. A limit beyond the end returns the whole text.
  const std::vector<Caso> casos = {
      {"abc", 2, "ab"},  {"abc", 10, "abc"}, {"ação", 2, "aç"},
      {"✈ voo", 1, "✈"}, {"", 3, ""},        {std::string(200, 'x'), 110, std::string(110, 'x')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(cortar(c.texto, c.n), c.esperado);
  }
}

TEST(Formatos, HoraUtcSaoOsCaracteres12A16) {
  // Positions count from 1, so the hour starts at offset 11. A shorter text yields whatever is
  // left from there: "2025-03-07 " has exactly 11 characters and gives an empty string.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"2025-03-07 14:32:10", "14:32"},
      {"2025-03-07 14:3", "14:3"},
      {"2025-03-07 ", ""},
      {"", ""},
  };
  for (const auto& [utc, esperado] : casos) {
    SCOPED_TRACE(utc);
    EXPECT_EQ(hora_utc(utc), esperado);
  }
}

TEST(Formatos, CampoComoEnviado) {
  // A missing key, a null value and a container that isn't an object all give JSON null, so
  // callers can't tell these cases apart.
  const Json o = {{"nota", 87.5}, {"nulo", nullptr}};
  EXPECT_EQ(campo(o, "nota"), Json(87.5));
  EXPECT_TRUE(campo(o, "nulo").is_null());
  EXPECT_TRUE(campo(o, "falta").is_null());
  EXPECT_TRUE(campo(Json::array({1}), "nota").is_null());
}

}  // namespace
}  // namespace darevuze::ui
