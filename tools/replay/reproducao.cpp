/*
 * Replays recorded samples through the flight tracker on a virtual clock, or writes the readings
 * of a synthetic test flight in the same line format. principal parses the options, then either
 * calls escrever_voo_teste or builds a Reproducao, feeds it a whole stream and prints its result
 * as one line of JSON. Each sample line moves the clock before the tracker sees the sample, so the
 * order of lines decides the outcome. A header can set the clock and replace the tracker, which is
 * why it must come before every sample. Bad input surfaces as ErroReplay and ends in a single
 * message.
 */
#include "reproducao.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <utility>

#include "base/texto.h"

namespace darevuze::replay {

namespace {

constexpr const char* USO =
    "uso: darevuze-replay [--inicio \"AAAA-MM-DD HH:MM:SS\"] [--intervalo S] [ARQUIVO]\n"
    "     (um ARQUIVO exportado do diário traz na primeira linha o início e o intervalo)\n"
    "     darevuze-replay --voo-teste LAT,LON LAT,LON [--falhas] [--duracao S]\n";

double ler_decimal(std::string_view s, const std::string& opcao) {
  double v = 0;
  // from_chars ignores the locale and takes no leading space or plus sign. Requiring it to stop at
  // the end refuses "30s", and isfinite refuses "inf" and "nan", which from_chars would accept.
  auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size() || !std::isfinite(v))
    throw ErroReplay("valor inválido para " + opcao + ": \"" + std::string(s) + "\"");
  return v;
}

fontes::Coord ler_coord(const std::string& s) {
  // Splits at the first comma. In "1,2,3" the rest, "2,3", goes to ler_decimal, which refuses it.
  auto virgula = s.find(',');
  if (virgula == std::string::npos)
    throw ErroReplay("coordenada inválida (use LAT,LON): \"" + s + "\"");
  std::string_view sv(s);
  return {ler_decimal(sv.substr(0, virgula), "--voo-teste"),
          ler_decimal(sv.substr(virgula + 1), "--voo-teste")};
}

bool em_branco(std::string_view s) {
  return aparar(s).empty();
}

}  // namespace

Opcoes ler_argumentos(const std::vector<std::string>& args) {
  Opcoes op;
  bool tem_inicio = false, tem_intervalo = false, tem_falhas = false, tem_duracao = false;
  // Moves the caller's index onto the value, so the loop's own step then passes it. A value may
  // start with a dash: "--intervalo -5" reaches the range check instead of being taken for an
  // option.
  auto valor = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw ErroReplay("falta o valor de " + args[i]);
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--inicio") {
      op.inicio = valor(i);
      op.inicio_dado = true;
      if (!rastreio::ler_utc(op.inicio))
        throw ErroReplay("valor inválido para --inicio (use \"AAAA-MM-DD HH:MM:SS\"): \"" +
                         op.inicio + "\"");
      tem_inicio = true;
    } else if (a == "--intervalo") {
      op.intervalo = ler_decimal(valor(i), a);
      if (!(op.intervalo > 0)) throw ErroReplay("--intervalo deve ser maior que 0");
      tem_intervalo = op.intervalo_dado = true;
    } else if (a == "--voo-teste") {
      // Both coordinates are consumed here, before the option test can see them, so southern and
      // western values such as "-23.5,-46.6" work.
      if (i + 2 >= args.size()) throw ErroReplay("--voo-teste pede duas coordenadas LAT,LON");
      op.voo_teste = true;
      op.origem = ler_coord(args[++i]);
      op.destino = ler_coord(args[++i]);
    } else if (a == "--falhas") {
      op.falhas = tem_falhas = true;
    } else if (a == "--duracao") {
      op.duracao = ler_decimal(valor(i), a);
      if (!(op.duracao > 75)) throw ErroReplay("--duracao deve passar de 75 s");
      tem_duracao = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // A lone "-" does not come here: it falls to the branch below and is kept as the file name
      // that stands for standard input.
      throw ErroReplay("opção desconhecida: " + a);
    } else {
      if (op.arquivo) throw ErroReplay("mais de um arquivo de entrada: " + a);
      op.arquivo = a;
    }
  }
  // Each mode takes only its own options.
  if (op.voo_teste && (tem_inicio || tem_intervalo || op.arquivo))
    throw ErroReplay("--voo-teste não aceita --inicio, --intervalo nem arquivo");
  // The tem_ flags are needed because the fields hold defaults, which cannot tell an option that
  // was given from one that was not.
  if (!op.voo_teste && (tem_falhas || tem_duracao))
    throw ErroReplay("--falhas e --duracao só valem com --voo-teste");
  return op;
}

Reproducao::Reproducao(double inicio_epoch_s, double intervalo, bool inicio_fixo,
                       bool intervalo_fixo)
    : relogio_(inicio_epoch_s),
      r_(intervalo, relogio_),
      inicio_fixo_(inicio_fixo),
      intervalo_fixo_(intervalo_fixo) {}

void Reproducao::_cabecalho(const Json& j, long long numero) {
  auto erro = [&](const std::string& msg) {
    return ErroReplay("linha " + std::to_string(numero) + ": " + msg);
  };
  auto numero_de = [&](const char* chave) -> std::optional<double> {
    // A missing key and a null one both give nullopt, so the value already in force stays.
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
      throw erro(std::string("chave \"") + chave + "\" de tipo errado");
    return it->get<double>();
  };
  // A later version may mean something else by the same keys.
  if (const Json& v = j["darevuze_replay"];
      !v.is_number_unsigned() || v.get<unsigned long long>() != 1)
    throw erro("versão do cabeçalho desconhecida: " + json_texto(v));
  // "inicio_s" wins; the text in "inicio" is looked at only when the number is absent or null.
  std::optional<double> inicio = numero_de("inicio_s");
  if (!inicio) {
    if (const auto it = j.find("inicio"); it != j.end()) {
      if (!it->is_string() || !rastreio::ler_utc(it->get<std::string>()))
        throw erro("chave \"inicio\" de tipo errado");
      inicio = rastreio::ler_utc(it->get<std::string>());
    }
  }
  const auto intervalo = numero_de("intervalo");
  if (intervalo && !(*intervalo > 0)) throw erro("chave \"intervalo\" deve ser maior que 0");
  // Only stored here. ler_tudo applies it after the last line, since setting the clock now would
  // disturb the samples.
  fim_ = numero_de("fim_s");
  if (const auto it = j.find("comentario"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) throw erro("chave \"comentario\" de tipo errado");
    comentario_ = it->get<std::string>();
  }
  if (inicio && !inicio_fixo_) relogio_.definir(*inicio);
  // No sample was taken yet: a new tracker with the flight's interval.
  if (intervalo && !intervalo_fixo_) r_ = rastreio::Rastreador(*intervalo, relogio_);
}

void Reproducao::linha(std::string_view texto, long long numero) {
  if (em_branco(texto)) return;
  auto erro = [&](const std::string& msg) {
    return ErroReplay("linha " + std::to_string(numero) + ": " + msg);
  };
  // With exceptions turned off, a syntax error comes back as a discarded value, which becomes an
  // error carrying the line number.
  const Json j = Json::parse(texto.begin(), texto.end(), nullptr, false);
  if (j.is_discarded()) throw erro("JSON inválido");
  // Cleared by the first line that parses, even a null or a failure. A header after one of those
  // is refused, while blank lines before it do no harm.
  const bool primeira = std::exchange(primeira_, false);
  if (j.is_object() && j.contains("darevuze_replay")) {
    if (!primeira) throw erro("cabeçalho fora da primeira linha");
    _cabecalho(j, numero);
    return;
  }
  // Incomplete readings and failures of the test flight never reach the tracker.
  if (j.is_null()) return;
  if (!j.is_object()) throw erro("esperava um objeto JSON");
  if (j.contains("falha")) return;

  rastreio::Amostra a;
  try {
    a = rastreio::amostra_de_json(j);
  } catch (const std::invalid_argument& e) {
    throw erro(e.what());
  }
  // A sample without "dt" stands for one second.
  double dt = 1.0;
  if (auto it = j.find("dt"); it != j.end() && !it->is_null()) {
    if (!it->is_number()) throw erro("chave \"dt\" de tipo errado");
    dt = it->get<double>();
  }
  std::optional<double> agora;
  if (auto it = j.find("agora"); it != j.end() && !it->is_null()) {
    if (!it->is_number() || !std::isfinite(it->get<double>()))
      throw erro("chave \"agora\" de tipo errado");
    agora = it->get<double>();
  }
  // The order matters: the step first, then "agora", which overrides it, and only then the sample,
  // so the tracker reads the right time. With the clock at 100, a line with dt 5 and agora 300
  // leaves the clock at 300, while the tracker still gets a step of 5.
  relogio_.avancar(dt);
  if (agora) relogio_.definir(*agora);
  r_.amostra(a, dt);
}

void Reproducao::ler_tudo(std::istream& entrada) {
  std::string s;
  long long n = 0;
  while (std::getline(entrada, s)) linha(s, ++n);
  // getline stops the same way at the end of the input and at a read error; only bad() tells them
  // apart.
  if (entrada.bad()) throw ErroReplay("erro de leitura depois da linha " + std::to_string(n));
  // The report is built when it was sent.
  if (fim_) relogio_.definir(*fim_);
}

Json Reproducao::resultado() const {
  const auto comb = r_.combustivel_usado();
  return Json{{"estado", r_.para_dict()},
              {"nota_prevista", r_.nota_prevista()},
              {"minutos", r_.minutos()},
              {"combustivel_usado", comb ? Json(*comb) : Json(nullptr)},
              {"pirep", r_.pirep(comentario_)}};
}

void escrever_voo_teste(const Opcoes& op, std::ostream& saida) {
  // The readings are a pure function of t: no clock is needed here.
  const fontes::FonteTeste fonte(op.origem, op.destino, 24000, op.duracao, op.falhas);
  std::string linha;
  // Both ends count: the default duration of 240 gives i from 0 to 270, so 271 lines. A second
  // without a reading is written as null and a failed one as "falha", and linha skips both.
  for (long long i = 0; i <= op.duracao + 30; ++i) {
    Json j;
    try {
      auto a = fonte.ler_em(static_cast<double>(i));
      if (a) {
        j = rastreio::para_json(*a);
        j["dt"] = 1;
      }
    } catch (const fontes::ErroFonte& e) {
      j = Json{{"falha", e.what()}};
    }
    linha = json_texto(j);
    linha += '\n';
    saida << linha;
  }
}

int principal(const std::vector<std::string>& args, std::istream& entrada, std::ostream& saida,
              std::ostream& erro) {
  try {
    // Help is looked for before parsing, so it works even next to invalid options.
    for (const auto& a : args) {
      if (a == "--help" || a == "-h") {
        saida << USO;
        return 0;
      }
    }
    const Opcoes op = ler_argumentos(args);
    if (op.voo_teste) {
      escrever_voo_teste(op, saida);
      // A failed output stream gives 1, apart from the 2 used for bad arguments or input.
      return saida.good() ? 0 : 1;
    }
    // The dereference relies on ler_argumentos, which has already refused a start that ler_utc
    // cannot read.
    Reproducao rep(*rastreio::ler_utc(op.inicio), op.intervalo, op.inicio_dado, op.intervalo_dado);
    if (op.arquivo && *op.arquivo != "-") {
      std::ifstream arq(*op.arquivo, std::ios::binary);
      if (!arq) throw ErroReplay("não foi possível abrir " + *op.arquivo);
      rep.ler_tudo(arq);
    } else {
      rep.ler_tudo(entrada);
    }
    saida << json_texto(rep.resultado()) << '\n';
    return saida.good() ? 0 : 1;
  } catch (const ErroReplay& e) {
    erro << "darevuze-replay: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace darevuze::replay
