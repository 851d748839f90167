// The flight display data and the phase strip's drawing, without a window.

#include "ui/dados_voo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ui/kit/paleta.h"

namespace darevuze::ui {
namespace {

// 2025-01-01 12:00:00 UTC.
constexpr double MEIO_DIA = 1735732800.0;

// Origin and destination on the equator, 120 nm apart; the aircraft half-way.
const TabelaAeroportos TABELA = {{"SBAA", {0, -1}}, {"SBBB", {0, 1}}, {"SBCC", {0, 1}}};
// The route matches two entries of TABELA, so origin and destination both resolve unless a case
// changes a code. One degree along the equator is 60 nm, which puts SBAA at longitude -1 and SBBB
// at 1, 120 nm from each other.
const Json INFO = {{"voo_id", 7}, {"numero", "ZAV1204"}, {"origem", "SBAA"}, {"destino", "SBBB"}};

// Baseline flight the cases start from: on the equator at longitude 0, flying east at 120 kt with
// 60 nm to go. Several readings end in .5 on purpose, so the rounding rule shows in the text:
// 5432.5 must read 5.432, where rounding halves up would give 5.433.
CopiaVoo em_voo() {
  CopiaVoo c;
  rastreio::Amostra a;
  a.lat = 0;
  a.lon = 0;
  a.alt_ft = 35000.4;
  a.ias_kt = 250.5;
  a.gs_kt = 120;
  a.proa = 90;
  a.vs_fpm = -1234.5;
  a.combustivel_kg = 5432.5;
  c.amostra = a;
  c.fase = "Cruzeiro";
  c.nota = 95;
  c.distancia = 1234.5;
  c.usado = 812;
  c.minutos = 65;
  return c;
}

// Each case edits a fresh baseline through mudar, then conferir checks just the fields that the
// edit should affect. mudar gets the flight copy, the flight info and the airport table by
// reference because a case may need to alter one or more of them.
struct Caso {
  const char* nome;
  std::function<void(CopiaVoo&, Json&, TabelaAeroportos&)> mudar;
  std::function<void(const DadosVoo&)> conferir;
};

TEST(DadosVoo, CasosDaPagina) {
  // The heading cases pin the order of two steps: round first, then wrap. 359.5 rounds to 360, the
  // even neighbour, and must read 000°, never 360°, while 0.5 rounds down to 0. Three digits are
  // kept, so 5 reads 005°.
  const std::vector<Caso> casos = {
      {"em cruzeiro", [](CopiaVoo&, Json&, TabelaAeroportos&) {},
       [](const DadosVoo& d) {
         EXPECT_EQ(d.voo, "ZAV1204  SBAA→SBBB");
         EXPECT_EQ(d.fase, "Cruzeiro");
         EXPECT_EQ(d.alt, "35.000 ft");
         EXPECT_EQ(d.ias, "250 kt") << "halves to even";
         EXPECT_EQ(d.gs, "120 kt");
         EXPECT_EQ(d.vs, "-1.234");
         EXPECT_EQ(d.proa, "090°");
         EXPECT_EQ(d.comb, "5.432 kg");
         EXPECT_EQ(d.usado, "812 kg");
         EXPECT_EQ(d.tempo, "1h05");
         EXPECT_EQ(d.dist, "1.234 nm");
         EXPECT_EQ(d.rest, "60 nm");
         // Stops this case before the dereference below when the optional is empty. Progress is
         // one minus remaining over total distance: 1 - 60/120 = 0.5.
         ASSERT_TRUE(d.prog);
         EXPECT_NEAR(*d.prog, 0.5, 1e-9);
         EXPECT_EQ(d.prog_txt, "Faltam 60 nm de 120 nm");
         // 60 nm at 120 kt takes 30 minutes, counted from the MEIO_DIA passed in as the current
         // time. The local time is three hours behind UTC.
         EXPECT_EQ(d.eta, "12:30Z");
         EXPECT_EQ(d.eta_local, "09:30");
         EXPECT_EQ(d.nota_n, 95);
         EXPECT_EQ(d.nota, "Nota prevista 95");
       }},
      {"proa 359,5 arredonda para 360",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->proa = 359.5; },
       [](const DadosVoo& d) { EXPECT_EQ(d.proa, "000°"); }},
      {"proa 359,6", [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->proa = 359.6; },
       [](const DadosVoo& d) { EXPECT_EQ(d.proa, "000°"); }},
      {"proa 5", [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->proa = 5; },
       [](const DadosVoo& d) { EXPECT_EQ(d.proa, "005°"); }},
      {"proa 0,5", [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->proa = 0.5; },
       [](const DadosVoo& d) { EXPECT_EQ(d.proa, "000°"); }},
      {"60 kt: sem hora de chegada",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->gs_kt = 60; },
       [](const DadosVoo& d) {
         // 60 kt is the last whole speed without an arrival time, and the next case shows that 61
         // kt has one. The remaining distance comes from position alone, so it stays.
         EXPECT_FALSE(d.eta);
         EXPECT_FALSE(d.eta_local);
         EXPECT_EQ(d.rest, "60 nm");
       }},
      {"61 kt: hora de chegada",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->gs_kt = 61; },
       [](const DadosVoo& d) {
         // 60 nm at 61 kt is 60/61 of an hour, about 59.02 minutes, hence 12:59.
         EXPECT_EQ(d.eta, "12:59Z");
         EXPECT_EQ(d.eta_local, "09:59");
       }},
      {"chegada detectada: sem hora de chegada",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.terminou = true; },
       [](const DadosVoo& d) { EXPECT_FALSE(d.eta); }},
      {"destino fora da tabela",
       [](CopiaVoo&, Json& i, TabelaAeroportos&) { i["destino"] = "SBZZ"; },
       [](const DadosVoo& d) {
         // Without the destination's coordinates there is no remaining distance, and the progress
         // and arrival time built on it go as well.
         EXPECT_FALSE(d.rest);
         EXPECT_FALSE(d.prog);
         EXPECT_FALSE(d.prog_txt);
         EXPECT_FALSE(d.eta);
         EXPECT_EQ(d.alt, "35.000 ft") << "the sample is still shown";
       }},
      {"tabela vazia", [](CopiaVoo&, Json&, TabelaAeroportos& t) { t.clear(); },
       [](const DadosVoo& d) { EXPECT_FALSE(d.rest); }},
      {"origem fora da tabela", [](CopiaVoo&, Json& i, TabelaAeroportos&) { i["origem"] = "SBZZ"; },
       [](const DadosVoo& d) {
         EXPECT_EQ(d.rest, "60 nm");
         // With the origin unknown there is no total to divide by. Progress is then a present 0.0,
         // not an empty optional, and the text drops its "de ... nm" part.
         EXPECT_EQ(d.prog, 0.0);
         EXPECT_EQ(d.prog_txt, "Faltam 60 nm");
       }},
      {"origem e destino no mesmo lugar",
       [](CopiaVoo&, Json& i, TabelaAeroportos&) { i["origem"] = "SBCC"; },
       [](const DadosVoo& d) {
         // SBCC has the same coordinates as SBBB, so the route length is zero. The result must be
         // 0.0 as for an unknown origin, not the outcome of a division by zero.
         EXPECT_EQ(d.prog, 0.0);
         EXPECT_EQ(d.prog_txt, "Faltam 60 nm");
       }},
      {"mais longe do destino que a origem: progresso negativo",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra->lon = -1.5; },
       [](const DadosVoo& d) {
         ASSERT_TRUE(d.prog);
         // At longitude -1.5 the destination is 2.5 degrees away, 150 nm, so progress is 1 -
         // 150/120 = -0.25. The value is not clamped here; code that draws it has to cope with
         // numbers below zero.
         EXPECT_NEAR(*d.prog, -0.25, 1e-9);
         EXPECT_EQ(d.prog_txt, "Faltam 150 nm de 120 nm");
       }},
      {"sem combustível",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) {
         c.amostra->combustivel_kg.reset();
         c.usado.reset();
       },
       [](const DadosVoo& d) {
         // The two fuel fields report absence differently: comb is an empty optional, while usado
         // is plain text holding a dash.
         EXPECT_FALSE(d.comb);
         EXPECT_EQ(d.usado, "—");
       }},
      {"sem amostra ainda", [](CopiaVoo& c, Json&, TabelaAeroportos&) { c.amostra.reset(); },
       [](const DadosVoo& d) {
         // Pointers let one loop cover the optional text fields that need a sample. prog holds a
         // number, not text, so it is checked apart. The fields after it come from the flight copy
         // itself and must survive without a sample.
         for (const auto* f :
              {&d.alt, &d.ias, &d.gs, &d.vs, &d.proa, &d.comb, &d.rest, &d.prog_txt, &d.eta})
           EXPECT_FALSE(*f);
         EXPECT_FALSE(d.prog);
         EXPECT_EQ(d.tempo, "1h05");
         EXPECT_EQ(d.dist, "1.234 nm");
         EXPECT_EQ(d.usado, "812 kg");
         EXPECT_EQ(d.nota, "Nota prevista 95");
       }},
      {"depois do toque",
       [](CopiaVoo& c, Json&, TabelaAeroportos&) {
         // The touchdown rate is held as a positive number and gets its minus sign when shown: 180
         // becomes -180 fpm.
         c.toque = 180;
         c.nota = 88;
       },
       [](const DadosVoo& d) { EXPECT_EQ(d.nota, "Nota prevista 88 · pouso -180 fpm"); }},
      {"info sem campos",
       [](CopiaVoo&, Json& i, TabelaAeroportos&) {
         i = Json{{"voo_id", 7}, {"numero", nullptr}};
       },
       [](const DadosVoo& d) {
         // A null number and absent airport codes both count as empty text, which leaves just the
         // separators: two spaces and the arrow.
         EXPECT_EQ(d.voo, "  →");
         EXPECT_FALSE(d.rest);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Copies are made anew for each case, so an edit such as clearing the table cannot leak into
    // the next one.
    CopiaVoo copia = em_voo();
    Json info = INFO;
    TabelaAeroportos tabela = TABELA;
    c.mudar(copia, info, tabela);
    c.conferir(dados_voo(copia, info, tabela, MEIO_DIA));
  }
}

TEST(DadosVoo, FaixasDaNota) {
  // The pairs sit on both sides of each limit: 70 is the lowest green grade and 50 the lowest
  // orange one.
  const std::vector<std::pair<int, const char*>> casos = {
      {100, VERDE}, {70, VERDE}, {69, LARANJA}, {50, LARANJA}, {49, VERMELHO}, {0, VERMELHO}};
  for (const auto& [nota, cor] : casos) {
    SCOPED_TRACE(nota);
    EXPECT_STREQ(cor_nota(nota), cor);
  }
}

TEST(DadosVoo, SeloDaFase) {
  // Compared as text: equal literals need not share an address.
  const struct {
    const char* fase;
    std::string fundo, texto;
  } casos[] = {
      {"Embarque", AMARELO, ESCURO},
      {"Chegada", AMARELO, ESCURO},
      {"Táxi", VERMELHO, "white"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fase);
    const auto [fundo, texto] = cores_selo(c.fase);
    EXPECT_EQ(fundo, c.fundo);
    EXPECT_EQ(texto, c.texto);
  }
}

TEST(DesenhoFases, PontosLinhaERotulos) {
  {
    SCOPED_TRACE("Embarque");
    // Eleven dots leave a 20 px margin on each side, so at 840 px the step is (840 - 40) / 10 = 80
    // and the second dot falls at 100.
    const auto d = desenho_fases(840, "Embarque");
    ASSERT_EQ(d.pontos.size(), 11u);
    // On the first phase there is no stretch flown yet, so the progress line is absent and not a
    // line of zero length.
    EXPECT_FALSE(d.linha_ate);
    EXPECT_EQ(d.pontos[0].raio, 8);
    EXPECT_STREQ(d.pontos[0].preenchimento, AMARELO);
    EXPECT_STREQ(d.pontos[0].contorno, VINHO);
    for (size_t i = 1; i < 11; ++i) {
      EXPECT_EQ(d.pontos[i].raio, 6);
      EXPECT_STREQ(d.pontos[i].preenchimento, "#E5DBCF");
      EXPECT_EQ(d.pontos[i].contorno, nullptr);
    }
    EXPECT_DOUBLE_EQ(d.pontos[0].x, 20);
    EXPECT_DOUBLE_EQ(d.pontos[10].x, 820);
    EXPECT_DOUBLE_EQ(d.pontos[1].x, 100);
    EXPECT_EQ(d.pontos[9].rotulo, "Táxi cheg.");
    EXPECT_EQ(d.pontos[4].rotulo, "Subida");
  }
  {
    SCOPED_TRACE("Chegada");
    const auto d = desenho_fases(840, "Chegada");
    for (size_t i = 0; i < 10; ++i) EXPECT_STREQ(d.pontos[i].preenchimento, VERMELHO) << i;
    EXPECT_STREQ(d.pontos[10].preenchimento, AMARELO);
    EXPECT_TRUE(d.pontos[10].atual);
    // The line ends at the centre of the current dot, here the last one, at 840 - 20.
    EXPECT_EQ(d.linha_ate, 820.0);
  }
  {
    SCOPED_TRACE("Cruzeiro num canvas estreito");
    const auto d = desenho_fases(250, "Cruzeiro");
    // Widths below 400 are drawn as 400, so the step is 360 / 10 = 36. Cruzeiro is the dot at
    // index 5, which puts the line's end at 20 + 36 * 5 = 200.
    EXPECT_EQ(d.largura, 400);
    EXPECT_DOUBLE_EQ(d.pontos[10].x, 380);
    EXPECT_DOUBLE_EQ(*d.linha_ate, 20 + 36.0 * 5);
    EXPECT_STREQ(d.pontos[4].preenchimento, VERMELHO);
    EXPECT_STREQ(d.pontos[6].preenchimento, "#E5DBCF");
  }
  // No phase and a phase name that is not on the strip must give the same drawing: each dot
  // pending, none current and no line.
  for (std::optional<std::string_view> f :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"Voando"}}) {
    SCOPED_TRACE(f.value_or("nenhuma"));
    const auto d = desenho_fases(840, f);
    EXPECT_FALSE(d.linha_ate);
    for (const auto& p : d.pontos) {
      EXPECT_FALSE(p.atual);
      EXPECT_STREQ(p.preenchimento, "#E5DBCF");
    }
  }
}

}  // namespace
}  // namespace darevuze::ui
