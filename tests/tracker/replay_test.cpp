/*
 * Runs the replay program in memory and checks what it accepts, what it prints and how it fails.
 * executar hands arguments and input text to principal; each input line goes through Reproducao,
 * which moves a virtual clock and feeds the tracker, and the final state comes out as one JSON
 * line. The generated test flight closes the loop, since its output is valid replay input. Two
 * recorded flights go to Reproducao directly and are compared with distances computed apart from
 * the tracker.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reproducao.h"
#include "tracker/rastreador.h"

namespace darevuze::replay {
namespace {

using rastreio::Amostra;
using Args = std::vector<std::string>;
using Textos = std::vector<std::string>;

struct Execucao {
  int status;
  std::string saida, erro;
};

// Uses string streams in place of the standard ones, so a test sees the exact bytes of both
// outputs without starting a process.
Execucao executar(const Args& args, const std::string& entrada = "") {
  std::istringstream in(entrada);
  std::ostringstream out, err;
  const int st = principal(args, in, out, err);
  return {st, out.str(), err.str()};
}

// Without dt the line carries no such key, and the replay then counts one second for it.
std::string linha_de(const Amostra& a, std::optional<double> dt = std::nullopt) {
  Json j = rastreio::para_json(a);
  if (dt) j["dt"] = *dt;
  return j.dump() + "\n";
}

// The fuel figure matters here: it makes the tracker log its starting event, which later tests
// count or read.
Amostra parado() {
  Amostra a;
  a.lat = -23.4356;
  a.lon = -46.4731;
  a.alt_ft = 2460;
  a.combustivel_kg = 5000;
  a.luz_pouso = true;
  return a;
}

// Keeps repeated phases, unlike VooReal::fases.
Textos fases(const Json& estado) {
  Textos v;
  for (const auto& e : estado["eventos"])
    if (e["tipo"] == "fase") v.push_back(e["texto"]);
  return v;
}

// The defaults of noon on 2025-01-01 and 30 s are also what the header tests expect when nothing
// else is given. The 2024-02-29 start shows a leap day passing the date check.
TEST(ReplayArgumentos, Validos) {
  const Opcoes padrao = ler_argumentos({});
  EXPECT_EQ(padrao.inicio, "2025-01-01 12:00:00");
  EXPECT_EQ(padrao.intervalo, 30);
  EXPECT_FALSE(padrao.arquivo);
  EXPECT_FALSE(padrao.voo_teste);

  const Opcoes o =
      ler_argumentos({"--inicio", "2024-02-29 23:59:59", "--intervalo", "5", "voo.jsonl"});
  EXPECT_EQ(o.inicio, "2024-02-29 23:59:59");
  EXPECT_EQ(o.intervalo, 5);
  EXPECT_EQ(o.arquivo, "voo.jsonl");

  const Opcoes t = ler_argumentos(
      {"--voo-teste", "-23.43,-46.47", "-22.81,-43.25", "--falhas", "--duracao", "300"});
  EXPECT_TRUE(t.voo_teste);
  EXPECT_EQ(t.origem, (fontes::Coord{-23.43, -46.47}));
  EXPECT_EQ(t.destino, (fontes::Coord{-22.81, -43.25}));
  EXPECT_TRUE(t.falhas);
  EXPECT_EQ(t.duracao, 300);
}

// A bad argument ends the run with status 2, nothing on the normal output and one line on the
// error output. Values are checked whole and against the calendar: 5s is not read as 5, and 30
// February is refused. Options can also exclude each other: --voo-teste rejects --intervalo, and
// --falhas needs --voo-teste.
TEST(ReplayArgumentos, InvalidosDaoMensagemEStatus2) {
  struct Caso {
    Args args;
    const char* trecho;
  } casos[] = {
      {{"--bogus"}, "opção desconhecida: --bogus"},
      {{"--inicio"}, "falta o valor de --inicio"},
      {{"--inicio", "2025-01-01T12:00:00"}, "--inicio"},
      {{"--inicio", "2025-02-30 12:00:00"}, "--inicio"},
      {{"--intervalo", "abc"}, "--intervalo"},
      {{"--intervalo", "0"}, "--intervalo"},
      {{"--intervalo", "5s"}, "--intervalo"},
      {{"a.jsonl", "b.jsonl"}, "mais de um arquivo"},
      {{"--voo-teste", "0,0"}, "duas coordenadas"},
      {{"--voo-teste", "0;0", "1,1"}, "coordenada inválida"},
      {{"--voo-teste", "0,x", "1,1"}, "--voo-teste"},
      {{"--voo-teste", "0,0", "1,1", "--duracao", "75"}, "--duracao"},
      {{"--voo-teste", "0,0", "1,1", "--intervalo", "5"}, "--voo-teste não aceita"},
      {{"--falhas"}, "só valem com --voo-teste"},
      {{"nao-existe.jsonl"}, "não foi possível abrir nao-existe.jsonl"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.trecho);
    const Execucao e = executar(caso.args);
    EXPECT_EQ(e.status, 2);
    EXPECT_TRUE(e.saida.empty());
    EXPECT_NE(e.erro.find(caso.trecho), std::string::npos) << e.erro;
    EXPECT_EQ(e.erro.find('\n'), e.erro.size() - 1) << "uma linha só";
  }
}

TEST(ReplayEntrada, LinhaRuimDaMensagemComONumeroEStatus2) {
  const std::string boa = linha_de(parado());
  Json sem_lat = rastreio::para_json(parado());
  sem_lat.erase("lat");
  Json chao_texto = rastreio::para_json(parado());
  chao_texto["no_chao"] = "sim";
  // dt may be left out, but a value that is not a number is refused instead of falling back to one
  // second.
  Json dt_texto = rastreio::para_json(parado());
  dt_texto["dt"] = "1";
  struct Caso {
    std::string ruim;
    const char* mensagem;
  } casos[] = {
      {"isto não é JSON", "linha 4: JSON inválido"},
      {"{\"lat\": 1,", "linha 4: JSON inválido"},
      {sem_lat.dump(), "linha 4: chave \"lat\" ausente ou de tipo errado"},
      {chao_texto.dump(), "linha 4: chave \"no_chao\" ausente ou de tipo errado"},
      {dt_texto.dump(), "linha 4: chave \"dt\" de tipo errado"},
      {"[1, 2]", "linha 4: esperava um objeto JSON"},
      {"42", "linha 4: esperava um objeto JSON"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.ruim);
    // Line 2 is blank and still counts.
    const Execucao e = executar({}, boa + "\n" + boa + caso.ruim + "\n" + boa);
    EXPECT_EQ(e.status, 2);
    EXPECT_TRUE(e.saida.empty());
    EXPECT_EQ(e.erro, std::string("darevuze-replay: ") + caso.mensagem + "\n");
  }
}

// One Reproducao takes all the lines in turn, so the expected times add up down the table and the
// order of the rows matters. Blank, null and failure lines move neither clock. With dt 10 the
// virtual clock goes from 1.5 to 11.5 but the tracker only from 1.5 to 6.5; with dt -3 the first
// falls to 8.5 and the second stays.
TEST(ReplayEntrada, LinhasPuladasEDt) {
  Reproducao rep(*rastreio::ler_utc("2025-01-01 12:00:00"), 30);
  Amostra a = parado();
  a.combustivel_kg.reset();
  // Fuel and touchdown rate may be missing from a line, while a missing lat is an error. The fuel
  // is emptied in the sample too, so that what is read back can equal it.
  Json sem_opcionais = rastreio::para_json(a);
  sem_opcionais.erase("combustivel_kg");
  sem_opcionais.erase("toque_fpm");
  struct Passo {
    std::string linha;
    double relogio_s;  // virtual time after the line, from the start
    double t;          // tracker clock after the line
  } passos[] = {
      {sem_opcionais.dump(), 1, 1},
      {"", 1, 1},
      {"   \r", 1, 1},
      {"null", 1, 1},
      {"{\"falha\": \"simulador sumiu (teste)\"}", 1, 1},
      {linha_de(a, 0.5), 1.5, 1.5},
      {linha_de(a, 10), 11.5, 6.5},  // the tracker counts at most 5 s
      {linha_de(a, -3), 8.5, 6.5},   // the clock goes back; the tracker counts 0
      {linha_de(a, std::nullopt), 9.5, 7.5},
  };
  long long n = 0;
  for (const auto& p : passos) {
    SCOPED_TRACE(p.linha);
    rep.linha(p.linha, ++n);
    EXPECT_DOUBLE_EQ(rep.relogio().agora() - *rastreio::ler_utc("2025-01-01 12:00:00"),
                     p.relogio_s);
    EXPECT_DOUBLE_EQ(rep.rastreador().t, p.t);
  }
  EXPECT_EQ(rep.rastreador().ult, a);
}

// Each sample advances the clock by a second before it is recorded, so the first falls at
// 23:59:59, and with an interval of 5 s samples 1, 6 and 11 leave positions. The reported arrival
// is the clock after the twelfth sample, 00:00:10.
TEST(ReplayEntrada, InicioEIntervaloValem) {
  std::string entrada;
  for (int i = 0; i < 12; ++i) entrada += linha_de(parado());
  const Execucao e = executar({"--inicio", "2024-12-31 23:59:58", "--intervalo", "5"}, entrada);
  ASSERT_EQ(e.status, 0) << e.erro;
  const Json r = Json::parse(e.saida);
  const Json& pos = r["estado"]["posicoes"];
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos[0]["t"], "2024-12-31 23:59:59");
  EXPECT_EQ(pos[1]["t"], "2025-01-01 00:00:04");
  EXPECT_EQ(pos[2]["t"], "2025-01-01 00:00:09");
  EXPECT_EQ(r["estado"]["intervalo"], 5.0);
  EXPECT_EQ(r["pirep"]["hora_chegada"], "2025-01-01 00:00:10");
}

// A file exported from the logbook starts with a header line carrying the start
// and the position interval; options given on the command line win over it.
TEST(ReplayCabecalho, AceitoEOpcoesVencem) {
  const double inicio = *rastreio::ler_utc("2024-12-31 23:59:58");
  // Builds a version 1 header; extra adds keys to it or replaces the version.
  auto cabecalho = [](Json extra) {
    Json c{{"darevuze_replay", 1}};
    c.update(extra);
    return c.dump() + "\n";
  };
  std::string paradas;
  for (int i = 0; i < 12; ++i) paradas += linha_de(parado());
  // The same twelve samples, each with the clock the tracker read, an hour on.
  std::string com_agora;
  for (int i = 0; i < 12; ++i) {
    Json j = rastreio::para_json(parado());
    // This key sets the clock outright for its sample and so wins over the header's start: the
    // first reading lands at 23:59:58 + 1 h + 1 s = 00:59:59.
    j["agora"] = inicio + 3600 + i + 1;
    com_agora += j.dump() + "\n";
  }
  const Json completo{{"inicio_s", inicio}, {"intervalo", 5}};
  // Position times and arrival show which start and interval took effect. With a start of 23:59:58
  // and an interval of 10, samples 1 and 11 give 23:59:59 and 00:00:09. The key fim_s moves only
  // the arrival: the start plus 100.5 s is 00:01:38 with the fraction dropped.
  struct Caso {
    const char* nome;
    Args args;
    std::string entrada;
    std::vector<std::string> posicoes;  // their times
    double intervalo;
    std::string chegada;
    std::string comentario;
  } casos[] = {
      {"sem cabeçalho, como antes",
       {},
       paradas,
       {"2025-01-01 12:00:01"},
       30,
       "2025-01-01 12:00:12",
       ""},
      {"início em segundos e intervalo",
       {},
       cabecalho(completo) + paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:04", "2025-01-01 00:00:09"},
       5,
       "2025-01-01 00:00:10",
       ""},
      {"início como texto",
       {},
       cabecalho({{"inicio", "2024-12-31 23:59:58"}, {"intervalo", 5}}) + paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:04", "2025-01-01 00:00:09"},
       5,
       "2025-01-01 00:00:10",
       ""},
      {"segundos valem mais que o texto",
       {},
       cabecalho({{"inicio_s", inicio}, {"inicio", "2030-01-01 00:00:00"}, {"intervalo", 5}}) +
           paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:04", "2025-01-01 00:00:09"},
       5,
       "2025-01-01 00:00:10",
       ""},
      {"linhas em branco antes",
       {},
       "\n  \r\n" + cabecalho(completo) + paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:04", "2025-01-01 00:00:09"},
       5,
       "2025-01-01 00:00:10",
       ""},
      {"só a versão",
       {},
       cabecalho(Json::object()) + paradas,
       {"2025-01-01 12:00:01"},
       30,
       "2025-01-01 12:00:12",
       ""},
      {"hora do envio e comentário",
       {},
       cabecalho({{"inicio_s", inicio},
                  {"intervalo", 5},
                  {"fim_s", inicio + 100.5},
                  {"comentario", "Pouso suave — obrigado"}}) +
           paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:04", "2025-01-01 00:00:09"},
       5,
       "2025-01-01 00:01:38",
       "Pouso suave — obrigado"},
      {"relógio de cada leitura",
       {},
       cabecalho(completo) + com_agora,
       {"2025-01-01 00:59:59", "2025-01-01 01:00:04", "2025-01-01 01:00:09"},
       5,
       "2025-01-01 01:00:10",
       ""},
      {"--inicio vence",
       {"--inicio", "2025-03-01 08:00:00"},
       cabecalho(completo) + paradas,
       {"2025-03-01 08:00:01", "2025-03-01 08:00:06", "2025-03-01 08:00:11"},
       5,
       "2025-03-01 08:00:12",
       ""},
      {"--intervalo vence",
       {"--intervalo", "10"},
       cabecalho(completo) + paradas,
       {"2024-12-31 23:59:59", "2025-01-01 00:00:09"},
       10,
       "2025-01-01 00:00:10",
       ""},
      {"os dois vencem",
       {"--inicio", "2025-03-01 08:00:00", "--intervalo", "10"},
       cabecalho(completo) + paradas,
       {"2025-03-01 08:00:01", "2025-03-01 08:00:11"},
       10,
       "2025-03-01 08:00:12",
       ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const Execucao e = executar(c.args, c.entrada);
    ASSERT_EQ(e.status, 0) << e.erro;
    const Json r = Json::parse(e.saida);
    Textos posicoes;
    for (const auto& p : r["estado"]["posicoes"]) posicoes.push_back(p["t"]);
    EXPECT_EQ(posicoes, c.posicoes);
    EXPECT_EQ(r["estado"]["intervalo"], c.intervalo);
    EXPECT_EQ(r["pirep"]["hora_chegada"], c.chegada);
    EXPECT_EQ(r["pirep"]["comentario"], c.comentario);
    EXPECT_EQ(r["estado"]["eventos"].size(), 1u) << "the header is no sample";
  }
}

// A value out of range and a value of the wrong type give different messages. A null inicio_s
// counts as absent, which is why those cases go on to check inicio. A header is accepted only
// ahead of the first sample, and its version must be the number 1, so the same digit as text is
// unknown too.
TEST(ReplayCabecalho, MalFeitoDaMensagemComONumeroEStatus2) {
  const std::string amostra = linha_de(parado());
  auto cabecalho = [](Json extra = Json::object()) {
    Json c{{"darevuze_replay", 1}, {"inicio_s", 1735732800}, {"intervalo", 5}};
    c.update(extra);
    return c.dump() + "\n";
  };
  Json agora_texto = rastreio::para_json(parado());
  agora_texto["agora"] = "12:00";
  struct Caso {
    std::string entrada;
    const char* mensagem;
  } casos[] = {
      {cabecalho({{"inicio_s", "ontem"}}), "linha 1: chave \"inicio_s\" de tipo errado"},
      {cabecalho({{"inicio_s", nullptr}, {"inicio", "2025-02-30 12:00:00"}}),
       "linha 1: chave \"inicio\" de tipo errado"},
      {cabecalho({{"inicio_s", nullptr}, {"inicio", 42}}),
       "linha 1: chave \"inicio\" de tipo errado"},
      {cabecalho({{"intervalo", 0}}), "linha 1: chave \"intervalo\" deve ser maior que 0"},
      {cabecalho({{"intervalo", -5}}), "linha 1: chave \"intervalo\" deve ser maior que 0"},
      {cabecalho({{"intervalo", "5"}}), "linha 1: chave \"intervalo\" de tipo errado"},
      {cabecalho({{"fim_s", true}}), "linha 1: chave \"fim_s\" de tipo errado"},
      {cabecalho({{"comentario", 7}}), "linha 1: chave \"comentario\" de tipo errado"},
      {cabecalho({{"darevuze_replay", 2}}), "linha 1: versão do cabeçalho desconhecida: 2"},
      {cabecalho({{"darevuze_replay", "1"}}), "linha 1: versão do cabeçalho desconhecida: \"1\""},
      {amostra + cabecalho(), "linha 2: cabeçalho fora da primeira linha"},
      {cabecalho() + amostra + "\n" + cabecalho(), "linha 4: cabeçalho fora da primeira linha"},
      {cabecalho() + agora_texto.dump() + "\n", "linha 2: chave \"agora\" de tipo errado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    // Even with both options given, a broken header is no file of ours.
    for (const Args& args :
         {Args{}, Args{"--inicio", "2025-03-01 08:00:00", "--intervalo", "10"}}) {
      // A good sample follows the faulty part and must not rescue the run.
      const Execucao e = executar(args, c.entrada + amostra);
      EXPECT_EQ(e.status, 2);
      EXPECT_TRUE(e.saida.empty());
      EXPECT_EQ(e.erro, std::string("darevuze-replay: ") + c.mensagem + "\n");
    }
  }
}

// Accented letters and dashes leave the program as escapes, and parsing turns them back, so the
// event text still compares equal. Iterating shows the printed key order because Json keeps the
// order of insertion.
TEST(ReplaySaida, ChavesNaOrdemEApenasAscii) {
  const Execucao e = executar({}, linha_de(parado()));
  ASSERT_EQ(e.status, 0);
  ASSERT_FALSE(e.saida.empty());
  EXPECT_EQ(e.saida.back(), '\n');
  EXPECT_EQ(e.saida.find('\n'), e.saida.size() - 1);
  for (unsigned char ch : e.saida) ASSERT_LT(ch, 0x80) << "não-ASCII na saída";
  const Json r = Json::parse(e.saida);
  Textos chaves;
  for (auto it = r.begin(); it != r.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (Textos{"estado", "nota_prevista", "minutos", "combustivel_usado", "pirep"}));
  EXPECT_EQ(r["estado"]["eventos"][0]["texto"], "Darevuze iniciado — combustível a bordo 5000 kg");
  EXPECT_EQ(r["nota_prevista"], 100);
  EXPECT_EQ(r["minutos"], 0);
  EXPECT_EQ(r["combustivel_usado"], 0);
  EXPECT_EQ(r["pirep"]["hora_chegada"], "2025-01-01 12:00:01");
}

TEST(ReplayVooTeste, UmaLinhaPorSegundo) {
  struct Caso {
    const char* nome;
    Args args;
    std::size_t linhas;
    std::vector<int> nulas, falhas;
  } casos[] = {
      {"padrão", {"--voo-teste", "0,0", "1,1"}, 271, {}, {}},
      {"com falhas",
       {"--voo-teste", "0,0", "1,1", "--falhas"},
       271,
       {61, 62, 63, 64, 65},
       {109, 110, 111}},
      {"duração 100 com falhas",
       {"--voo-teste", "0,0", "1,1", "--duracao", "100", "--falhas"},
       131,
       {26, 27, 28, 29, 30},
       {46, 47, 48}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Execucao e = executar(caso.args);
    ASSERT_EQ(e.status, 0) << e.erro;
    const Opcoes op = ler_argumentos(caso.args);
    // This second source is the reference for an exact comparison, so its route, 24000 and
    // duration must match what the program uses.
    const fontes::FonteTeste fonte(op.origem, op.destino, 24000, op.duracao);
    std::istringstream in(e.saida);
    std::string linha;
    std::vector<int> nulas, falhas;
    std::size_t n = 0;
    while (std::getline(in, linha)) {
      // The line's index is its time in seconds. Null and failure lines count too, which keeps t
      // in step with the reference source.
      const int t = static_cast<int>(n++);
      const Json j = Json::parse(linha);
      if (j.is_null()) {
        nulas.push_back(t);
      } else if (j.contains("falha")) {
        EXPECT_EQ(j, (Json{{"falha", "simulador sumiu (teste)"}}));
        falhas.push_back(t);
      } else {
        EXPECT_EQ(j["dt"], 1);
        EXPECT_EQ(rastreio::amostra_de_json(j), *fonte.ler_em(t)) << "t = " << t;
      }
    }
    EXPECT_EQ(n, caso.linhas);
    EXPECT_EQ(nulas, caso.nulas);
    EXPECT_EQ(falhas, caso.falhas);
  }
}

// Two runs are chained because --voo-teste refuses --intervalo, so the interval goes to the second
// run. The null and failure lines are skipped on the way in, so both variants must give the same
// full sequence of phases, the touchdown at 185 and a score of 100. The reported latitude is the
// destination's.
TEST(ReplayVooTeste, PelaReproducaoEUmVooInteiro) {
  for (bool falhas : {false, true}) {
    SCOPED_TRACE(falhas ? "com falhas" : "sem falhas");
    Args args = {"--voo-teste", "-23.4356,-46.4731", "-22.8099,-43.2505"};
    if (falhas) args.push_back("--falhas");
    const Execucao voo = executar(args);
    ASSERT_EQ(voo.status, 0);
    const Execucao e = executar({"--intervalo", "5"}, voo.saida);
    ASSERT_EQ(e.status, 0) << e.erro;
    const Json r = Json::parse(e.saida);
    EXPECT_EQ(fases(r["estado"]), (Textos{"Táxi", "Decolagem", "Subida", "Cruzeiro", "Descida",
                                          "Aproximação", "Pouso", "Táxi de chegada", "Chegada"}));
    EXPECT_EQ(r["estado"]["toque_fpm"], 185);
    EXPECT_EQ(r["estado"]["terminou"], true);
    EXPECT_EQ(r["nota_prevista"], 100);
    EXPECT_EQ(r["pirep"]["taxa_pouso_fpm"], 185);
    EXPECT_EQ(r["pirep"]["lat"], -22.8099);
  }
}

// Recorded real flights: what real dynamics must give.
std::filesystem::path voo_real(const char* nome) {
  // The build must define DAREVUZE_VOOS_REAIS as the path of the folder with the recordings.
  return std::filesystem::path(DAREVUZE_VOOS_REAIS) / nome;
}

// Replays a file while building two distances that do not depend on the tracker: ground speed
// summed over time, and the straight line from first to last sample. The object owns the replay,
// so it must outlive references taken from rep.
struct VooReal {
  Reproducao rep{*rastreio::ler_utc("2025-01-01 12:00:00"), 30};
  double integral_gs_nm = 0;
  double direta_nm = 0;

  // Needs at least one line, because the first and last samples are dereferenced at the end. Each
  // line must be a full sample: a blank one would pass rep.linha but throw in Json::parse.
  explicit VooReal(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo);
    std::string s;
    long long n = 0;
    std::optional<Amostra> primeira, ultima;
    while (std::getline(in, s)) {
      rep.linha(s, ++n);
      const Json j = Json::parse(s);
      const Amostra a = rastreio::amostra_de_json(j);
      // Knots times seconds over 3600 gives nautical miles: 450 kt for 1 s adds 0.125. A missing
      // dt counts as 1 s, as in the replay.
      integral_gs_nm += a.gs_kt * j.value("dt", 1.0) / 3600.0;
      if (!primeira) primeira = a;
      ultima = a;
    }
    direta_nm = rastreio::dist_nm(primeira->lat, primeira->lon, ultima->lat, ultima->lon);
  }

  // Phases in the order they were entered, without repeats of the same phase.
  Textos fases() const {
    Textos v;
    for (const auto& e : rep.rastreador().eventos)
      if (e.tipo == "fase" && (v.empty() || v.back() != e.texto)) v.push_back(e.texto);
    return v;
  }
};

// True when the expected phases appear in this order, with others allowed between them. The index
// moves only on a match, so climb, cruise, climb, cruise, descent satisfies climb, cruise,
// descent. An exact comparison would refuse a flight that steps back a phase.
bool em_ordem(const Textos& vistas, const Textos& esperadas) {
  std::size_t i = 0;
  for (const auto& f : vistas)
    if (i < esperadas.size() && f == esperadas[i]) ++i;
  return i == esperadas.size();
}

TEST(VoosReais, A320PortaAPorta) {
  const auto arquivo = voo_real("a320-qar.jsonl");
  if (!std::filesystem::exists(arquivo)) GTEST_SKIP() << "sem os voos gravados em " << arquivo;
  const VooReal v(arquivo);
  const rastreio::Rastreador& r = v.rep.rastreador();
  const Textos fases = v.fases();
  EXPECT_TRUE(em_ordem(fases, {"Táxi", "Decolagem", "Subida", "Cruzeiro", "Descida", "Aproximação",
                               "Pouso", "Táxi de chegada"}))
      << testing::PrintToString(fases);
  // The recording ends taxiing in with the engines running and no brake set.
  EXPECT_EQ(r.fase, "Táxi de chegada");
  EXPECT_FALSE(r.terminou);
  // One touchdown, from the vertical speeds (the recorder gives no rate).
  int toques = 0;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test, and
  // each match adds 1.
  for (const auto& e : r.eventos) toques += e.texto.rfind("Toque com ", 0) == 0;
  EXPECT_EQ(toques, 1);
  ASSERT_TRUE(r.toque_fpm);
  EXPECT_GT(*r.toque_fpm, 0);
  EXPECT_LT(*r.toque_fpm, 1500);
  ASSERT_TRUE(r.horas.saida && r.horas.decolagem && r.horas.pouso);
  EXPECT_LT(*rastreio::ler_utc(*r.horas.saida), *rastreio::ler_utc(*r.horas.decolagem));
  EXPECT_LT(*rastreio::ler_utc(*r.horas.decolagem), *rastreio::ler_utc(*r.horas.pouso));
  // Positions were built on a fixed bearing from the ground speed: the distance
  // must follow both the speed and the straight line.
  EXPECT_NEAR(r.distancia, v.integral_gs_nm, v.integral_gs_nm * 0.01);
  EXPECT_NEAR(r.distancia, v.direta_nm, v.direta_nm * 0.01);
  EXPECT_GT(r.comb_queimado, 1000);
  EXPECT_GT(r.alt_max, 20000);
  const long long bloco = r.minutos();
  EXPECT_GT(bloco, 60);
  // Integer division makes 7796 / 60 equal to 129, so 129 minutes is the longest block time that
  // passes.
  EXPECT_LT(bloco, 7796 / 60 + 1);
}

// The recording ends in the air, so the touchdown rate and landing time must stay empty and no
// contact with the ground may be logged. It gives no fuel figure either, so the fuel used is empty
// and not 0.
TEST(VoosReais, AdsbSemPouso) {
  const auto arquivo = voo_real("adsb-decolagem.jsonl");
  if (!std::filesystem::exists(arquivo)) GTEST_SKIP() << "sem os voos gravados em " << arquivo;
  const VooReal v(arquivo);
  const rastreio::Rastreador& r = v.rep.rastreador();
  const Textos fases = v.fases();
  EXPECT_TRUE(em_ordem(fases, {"Subida", "Cruzeiro", "Descida"})) << testing::PrintToString(fases);
  EXPECT_FALSE(r.no_chao);
  EXPECT_TRUE(r.voou);
  EXPECT_EQ(r.toque_fpm, std::nullopt);
  EXPECT_EQ(r.horas.pouso, std::nullopt);
  for (const auto& e : r.eventos) {
    EXPECT_NE(e.texto.rfind("Toque com ", 0), 0u);
    EXPECT_NE(e.texto.rfind("Saída do solo descartada", 0), 0u);
  }
  // Real positions wander around the speed integral; the straight line is shorter.
  EXPECT_NEAR(r.distancia, v.integral_gs_nm, v.integral_gs_nm * 0.02);
  EXPECT_GT(r.distancia, v.direta_nm);
  EXPECT_EQ(r.combustivel_usado(), std::nullopt);
  // The final result must still be built with those values empty.
  EXPECT_NO_THROW(v.rep.resultado());
}

}  // namespace
}  // namespace darevuze::replay
