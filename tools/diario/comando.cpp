/*
 * Lists the logbook's flights or exports one of them, as the command line asks. The arguments are
 * read and checked in full before the logbook is opened, so a malformed command never reaches it.
 * Results go to one stream and messages to the other, both given by the caller. Exceptions carry
 * most failures to the handlers at the end, which turn each into a message and a status; only
 * failed writes are answered on the spot.
 */
#include "comando.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/disco.h"
#include "diario/banco_diario.h"
#include "diario/exportar.h"
#include "site/pastas.h"
#include "tracker/rastreador.h"

namespace darevuze::diario {

namespace fs = std::filesystem;

namespace {

constexpr const char* USO =
    "uso: darevuze-diario [--banco ARQUIVO] listar\n"
    "     darevuze-diario [--banco ARQUIVO] exportar --voo N --formato gpx|kml|csv|replay "
    "[--saida ARQUIVO]\n";

// A request that cannot be met: bad arguments, or a flight that is not in the logbook. Its own
// type gives it status 2, where other runtime errors end in 1.
struct ErroUso : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "2025-01-01 12:00Z".
std::string data_utc(double epoch_s) {
  // The first 16 characters reach the minutes; the rest is dropped.
  return rastreio::utc_de(epoch_s).substr(0, 16) + "Z";
}

// Minutes as hours and two-digit minutes: 125 gives "2h05", 60 gives "1h00", and no value gives a
// dash.
std::string duracao(std::optional<long long> m) {
  if (!m) return "—";
  const long long h = *m / 60, r = *m % 60;
  return std::to_string(h) + "h" + (r < 10 ? "0" : "") + std::to_string(r);
}

// The status replaces the situation only for a sent flight that has one.
std::string situacao(const ResumoVoo& r) {
  if (r.situacao != ENVIADO) return r.situacao;
  return r.status.empty() ? r.situacao : r.status;
}

// One flight a line, the logbook's number first, fields separated by tabs.
void listar(const BancoDiario& b, std::ostream& saida) {
  for (const ResumoVoo& r : b.listar()) {
    // The route is one field and absent values print a dash, so each line keeps ten columns. The
    // touchdown rate gets its minus sign here: 180 is printed as "-180 fpm".
    saida << r.id << '\t' << data_utc(r.inicio) << '\t' << r.numero << '\t' << r.origem << " → "
          << r.destino << '\t' << (r.tipo.empty() ? "—" : r.tipo) << '\t'
          << (r.matricula.empty() ? "—" : r.matricula) << '\t' << duracao(r.minutos) << '\t'
          << (r.toque_fpm ? "-" + std::to_string(*r.toque_fpm) + " fpm" : std::string("—")) << '\t'
          << (r.nota.is_null() ? std::string("—") : texto_enviado(r.nota)) << '\t' << situacao(r)
          << '\n';
  }
}

// The whole text must be a positive number: "12a" stops before the end, "+5" and " 5" do not
// parse, and an overflow sets the error code.
long long ler_numero(const std::string& s) {
  long long v = 0;
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size() || v <= 0)
    throw ErroUso("número de voo inválido: \"" + s + "\"");
  return v;
}

}  // namespace

int principal(const std::vector<std::string>& args, std::ostream& saida, std::ostream& erro) {
  try {
    std::optional<fs::path> banco;
    std::optional<std::string> comando, formato, arquivo_saida;
    std::optional<long long> voo;
    // Moves the caller's index onto the value, so the loop then steps past it. The value is taken
    // whatever it looks like, which lets "--saida -" through.
    auto valor = [&](std::size_t& i) -> const std::string& {
      if (i + 1 >= args.size()) throw ErroUso("falta o valor de " + args[i]);
      return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        saida << USO;
        return 0;
      }
      if (a == "--banco") {
        const std::string& v = valor(i);
        // Arguments are taken as UTF-8; a path built from the plain string would be read in the
        // system's code page on Windows.
        banco = fs::path(std::u8string(v.begin(), v.end()));
      } else if (a == "--voo") {
        voo = ler_numero(valor(i));
      } else if (a == "--formato") {
        formato = valor(i);
      } else if (a == "--saida") {
        arquivo_saida = valor(i);
      } else if (!a.empty() && a[0] == '-') {
        throw ErroUso("opção desconhecida: " + a);
      } else if (!comando) {
        comando = a;
      } else {
        throw ErroUso("argumento a mais: " + a);
      }
    }
    if (!comando) throw ErroUso("falta o comando (listar ou exportar)");
    if (*comando != "listar" && *comando != "exportar")
      throw ErroUso("comando desconhecido: " + *comando);
    if (*comando == "listar" && (voo || formato || arquivo_saida))
      throw ErroUso("listar não aceita --voo, --formato nem --saida");
    std::optional<Formato> f;
    if (*comando == "exportar") {
      if (!voo) throw ErroUso("exportar pede --voo N");
      if (!formato) throw ErroUso("exportar pede --formato gpx|kml|csv|replay");
      f = formato_de(*formato);
      if (!f) throw ErroUso("formato desconhecido: " + *formato + " (use gpx, kml, csv ou replay)");
    }

    const auto b = BancoDiario::abrir_leitura(banco ? *banco : site::ARQ_DIARIO());
    // Standard output that cannot be written (a closed pipe, a full disk).
    auto saida_ok = [&] {
      // Buffered text may fail only at the flush, and an earlier write error is still held in the
      // stream's state, so this one test covers both.
      if (saida.flush()) return 0;
      erro << "darevuze-diario: não consegui escrever a saída\n";
      return 1;
    };
    if (*comando == "listar") {
      listar(*b, saida);
      return saida_ok();
    }
    const auto v = b->ler(*voo);
    if (!v) throw ErroUso("não há voo nº " + std::to_string(*voo) + " no diário");
    // The export is complete in memory before anything is written, so an error while building it
    // leaves no partial output.
    const std::string texto = exportar(*v, *f);
    if (!arquivo_saida || *arquivo_saida == "-") {
      saida << texto;
      return saida_ok();
    }
    // The durable writer: a failure, a full disk included, leaves the file that was there.
    try {
      gravar_atomico(fs::path(std::u8string(arquivo_saida->begin(), arquivo_saida->end())), texto);
    } catch (const std::exception& e) {
      // Caught here to name the flight and the file; the outer handler would call it unexpected.
      erro << "darevuze-diario: não consegui exportar o voo nº " << *voo << " para "
           << *arquivo_saida << ": " << e.what() << '\n';
      return 1;
    }
    return 0;
  } catch (const ErroUso& e) {
    // The specific handlers must stay above the std::exception one, which would otherwise take
    // usage errors too.
    erro << "darevuze-diario: " << e.what() << '\n';
    return 2;
  } catch (const ErroDiario& e) {
    erro << "darevuze-diario: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    // Whatever else (memory, the library): a message and a status, never terminate.
    erro << "darevuze-diario: erro inesperado: " << e.what() << '\n';
    return 1;
  } catch (...) {
    erro << "darevuze-diario: erro inesperado\n";
    return 1;
  }
}

}  // namespace darevuze::diario
