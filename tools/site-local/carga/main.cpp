// darevuze-carga: a bounded load run of the local airline site on 127.0.0.1.
//
// Starts darevuze-site-local as a child process over a fresh database, with one
// account per pilot, and lets every pilot fly at the same time through the
// program's own site client: sign in, profile, timetable, booking, start, a
// position upload every few seconds, finish, history. Then it checks what the
// site kept: no 5xx, every position sent stored exactly once, every finished
// flight graded, and the server's memory flat over the run. Linux only (child
// process and /proc); the run is bounded in pilots, rounds and time.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "site/mensagens.h"
#include "site/site.h"
#include "tools/site-local/banco.h"

// POSIX leaves this declaration to the program; subir passes it on so that the child inherits the
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace s = darevuze::site;
using darevuze::Json;
using Clock = std::chrono::steady_clock;

constexpr const char* AJUDA =
    "Uso: darevuze-carga --site-local EXECUTAVEL [opções]\n"
    "  --pilotos N        pilotos voando ao mesmo tempo (padrão 60, 1 a 200)\n"
    "  --rodadas N        voos de cada piloto, um depois do outro (padrão 3, 1 a 10)\n"
    "  --envios N         envios de posição por voo (padrão 20, 1 a 200)\n"
    "  --intervalo S      segundos entre dois envios de um piloto (padrão 3)\n"
    "  --limite S         tempo máximo da carga em segundos (padrão 900)\n"
    "  --pasta DIR        pasta do banco e do log do site (padrão: uma temporária, apagada)\n";

// The defaults and limits are repeated in the text of AJUDA, so both must change together. Without
// pasta, main uses a temporary folder and removes it at the end.
struct Opcoes {
  fs::path exe;
  int pilotos = 60;
  int rodadas = 3;
  int envios = 20;
  double intervalo = 3;
  double limite = 900;
  std::optional<fs::path> pasta;
};

// Never returns, so callers need no path for a bad value. Its status 2 stays apart from the 1 that
// main gives for a failed run.
[[noreturn]] void erro_uso(const std::string& msg) {
  std::cerr << "darevuze-carga: " << msg << "\n" << AJUDA;
  std::exit(2);
}

Opcoes ler_opcoes(int argc, char** argv) {
  Opcoes o;
  // The test is written as a negated range so that "nan" fails it too. *fim refuses trailing text
  // such as "3s". The counts are cast to int afterwards, which drops a fraction.
  auto numero = [](const std::string& v, double min, double max, const std::string& nome) {
    char* fim = nullptr;
    const double x = std::strtod(v.c_str(), &fim);
    if (v.empty() || *fim || !(x >= min && x <= max)) erro_uso("valor inválido para " + nome);
    return x;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ajuda" || a == "--help") {
      std::cout << AJUDA;
      std::exit(0);
    }
    // Apart from help, every option takes a value, so this is checked before the name is.
    if (i + 1 >= argc) erro_uso(a + " precisa de um valor");
    const std::string v = argv[++i];
    if (a == "--site-local")
      o.exe = v;
    else if (a == "--pilotos")
      o.pilotos = static_cast<int>(numero(v, 1, 200, a));
    else if (a == "--rodadas")
      o.rodadas = static_cast<int>(numero(v, 1, 10, a));
    else if (a == "--envios")
      o.envios = static_cast<int>(numero(v, 1, 200, a));
    else if (a == "--intervalo")
      o.intervalo = numero(v, 0.1, 60, a);
    else if (a == "--limite")
      o.limite = numero(v, 10, 3600, a);
    else if (a == "--pasta")
      o.pasta = fs::path(v);
    else
      erro_uso("opção desconhecida: " + a);
  }
  if (o.exe.empty()) erro_uso("falta --site-local");
  return o;
}

// --- The server as a child process -------------------------------------------

struct Servidor {
  // -1 means there is no child to wait for; encerrar then returns true at once.
  pid_t pid = -1;
  int entrada = -1;  // closing it stops the server (--sair-com-entrada)
  std::string url;

  // kB of a /proc/<pid>/status line ("VmRSS", "VmHWM"); 0 when unreadable.
  long memoria_kb(const char* campo) const {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    // The colon makes the match exact on the field name. atol skips the blanks and stops at the
    // unit, so "VmRSS:   5120 kB" gives 5120.
    const std::string prefixo = std::string(campo) + ":";
    while (std::getline(f, linha))
      if (linha.rfind(prefixo, 0) == 0) return std::atol(linha.c_str() + prefixo.size());
    return 0;
  }

  // Closes its input and waits; true when it ended by itself, with status 0,
  // within `segundos`. Past that it is killed.
  bool encerrar(double segundos) {
    if (pid <= 0) return true;
    if (entrada >= 0) ::close(entrada);
    // Forgetting the descriptor keeps a second call from closing a number that may by then belong
    // to something else.
    entrada = -1;
    const auto fim = Clock::now() + std::chrono::duration<double>(segundos);
    int st = 0;
    while (Clock::now() < fim) {
      // WNOHANG returns 0 while the child still runs, so the loop can watch the deadline. Once the
      // child is reaped its pid may be reused by the system, so it is cleared at once and cannot
      // be signalled later.
      if (::waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &st, 0);
    pid = -1;
    return false;
  }
};

// Starts the server and returns only once its port is known. It asks for port 0 and learns the
// real number from the file named by --arquivo-porta, so an old file of that name must be gone
// beforehand; main removes it. On failure it throws and leaves no child running.
Servidor subir(const Opcoes& o, const fs::path& pasta,
               const std::vector<std::pair<std::string, std::string>>& contas) {
  const fs::path arq_porta = pasta / "porta";
  std::vector<std::string> args = {o.exe.string(),
                                   "--porta",
                                   "0",
                                   "--banco",
                                   (pasta / "site.sqlite3").string(),
                                   "--arquivo-porta",
                                   arq_porta.string(),
                                   "--sair-com-entrada"};
  for (const auto& [codigo, senha] : contas) {
    args.push_back("--piloto");
    args.push_back(codigo + ":" + senha);
  }
  // These pointers lead into the strings of args, which must not change or go away before
  // posix_spawn. The list must end in a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int cano[2];
  if (::pipe(cano) != 0) throw std::runtime_error("pipe falhou");
  // The child performs these actions in the order they are added. The pipe's read end becomes its
  // standard input, and it closes the write end: if it kept a copy, closing ours would never show
  // it the end of its input.
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, cano[0], 0);
  posix_spawn_file_actions_addclose(&acoes, cano[1]);
  const std::string log = (pasta / "site.log").string();
  posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Copies descriptor 1, so it has to follow the open above for errors to reach the same log.
  posix_spawn_file_actions_adddup2(&acoes, 1, 2);
  Servidor sv;
  const int rc = posix_spawn(&sv.pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(cano[0]);
  // posix_spawn returns the error number itself. With no child to own the other end, the write end
  // is closed here.
  if (rc != 0) {
    ::close(cano[1]);
    throw std::runtime_error("não consegui iniciar " + o.exe.string());
  }
  sv.entrada = cano[1];

  // The server writes the port once it listens (a new database with every
  // account's password hash takes a few seconds first).
  const auto fim = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < fim) {
    std::ifstream f(arq_porta);
    int porta = 0;
    // A file that is missing or still empty fails the extraction and is simply tried again.
    if (f >> porta && porta > 0) {
      sv.url = "http://127.0.0.1:" + std::to_string(porta);
      return sv;
    }
    int st = 0;
    // Notices a server that died while starting, so the wait ends at once instead of after 120 s.
    if (::waitpid(sv.pid, &st, WNOHANG) == sv.pid) {
      sv.pid = -1;
      throw std::runtime_error("o site local terminou ao iniciar; veja " + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  sv.encerrar(5);
  throw std::runtime_error("o site local não abriu a porta em 120 s");
}

// --- What the pilots measure -------------------------------------------------

struct Medidas {
  // Guards every other member while the pilots run. main reads them without the lock, but only
  // after joining the pilots' threads.
  std::mutex m;
  std::map<std::string, std::vector<double>> latencias_ms;  // per request kind
  long pedidos = 0;
  long erros_5xx = 0;
  long outras_falhas = 0;
  std::vector<std::string> primeiras_falhas;

  // Only successful requests leave a latency; falhou counts the request but adds no time, so
  // failures do not distort the percentiles.
  void anotar(const std::string& tipo, double ms) {
    std::lock_guard t(m);
    latencias_ms[tipo].push_back(ms);
    ++pedidos;
  }
  void falhou(const std::string& tipo, const s::ErroSite& e) {
    std::lock_guard t(m);
    ++pedidos;
    // An error that carries no status code counts among the other failures, as does a code below
    // 500.
    if (e.codigo && *e.codigo >= 500)
      ++erros_5xx;
    else
      ++outras_falhas;
    if (primeiras_falhas.size() < 10) primeiras_falhas.push_back(tipo + ": " + e.what());
  }
  // Adds a line but counts no request. A refused request can thus appear twice in the list: once
  // from falhou with its kind, once from voar with the pilot's code.
  void problema(const std::string& texto) {
    std::lock_guard t(m);
    if (primeiras_falhas.size() < 10) primeiras_falhas.push_back(texto);
  }
};

// One flight as the pilot sent it, for the checks against the database.
struct VooEnviado {
  long long voo_id = 0;
  std::vector<std::string> marcas;  // "t" of each position, in the order sent
  long eventos = 0;
  bool finalizado = false;
  std::string status;
};

// Each thread writes to its own element alone, and main reads them after the join, so no lock is
// needed.
struct Piloto {
  std::string codigo, senha;
  std::vector<VooEnviado> voos;
  bool ok = true;
};

// Times one call and returns its result. The result is held in a variable, so f must return
// something; that is why the lambdas around calls with no useful result return 0. Only ErroSite is
// counted, and it is thrown on so that the pilot stops.
template <class F>
auto medir(Medidas& md, const std::string& tipo, F f) {
  const auto t0 = Clock::now();
  try {
    auto r = f();
    md.anotar(tipo, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return r;
  } catch (const s::ErroSite& e) {
    md.falhou(tipo, e);
    throw;
  }
}

// Unique per position of the whole run, in the site's UTC pattern.
std::string marca_tempo(int piloto, int rodada, int n) {
  // Pilot 30 in round 1 at position 75 gets 2030-02-03 01:01:15. Under the option limits the month
  // stays within 10, the hour within 7 and the minute within 6, so the fields remain valid.
  // Raising those limits means checking this again.
  char buf[32];
  std::snprintf(buf, sizeof buf, "2030-%02d-%02d %02d:%02d:%02d", 1 + rodada, 1 + piloto % 28,
                piloto / 28, n / 60, n % 60);
  return buf;
}

// Runs as the body of one pilot's thread. The first exception ends all the remaining rounds and is
// recorded here, since one that escaped would terminate the process. parar is looked at between
// rounds and between uploads, so a flight already under way is still finished and graded.
void voar(Piloto& p, int indice, const Opcoes& o, const std::string& url, Medidas& md,
          const std::atomic<bool>& parar) {
  try {
    const std::string chave =
        medir(md, "entrar", [&] { return s::entrar(s::Site(url, "", 30), p.codigo, p.senha); });
    const s::Site site(url, chave, 30);
    for (int rodada = 0; rodada < o.rodadas && !parar; ++rodada) {
      const auto perfil = medir(md, "perfil", [&] { return s::perfil(site); });
      const auto voos = medir(md, "horario", [&] { return s::voos_dia(site); });
      // Pointers into voos, which stays unchanged until the round ends.
      std::vector<const s::VooHorario*> livres;
      for (const auto& v : voos)
        if (v.situacao == "livre" &&
            std::find(perfil.tipos.begin(), perfil.tipos.end(), v.icao_tipo) != perfil.tipos.end())
          livres.push_back(&v);
      // An empty list must stop here, because the index below is a remainder by its size. With 10
      // free flights, pilot 3 in round 2 takes entry (3 + 14) % 10 = 7.
      if (livres.empty()) throw std::runtime_error("nenhum voo livre para reservar");
      // Pilots spread over the timetable; several may hold the same leg.
      const auto& escolhido =
          *livres[static_cast<std::size_t>(indice + rodada * 7) % livres.size()];
      medir(md, "reservar", [&] {
        s::reservar_lote(site, {{escolhido.numero, escolhido.perna, escolhido.data_voo}});
        return 0;
      });
      // The booking's id is needed to start the flight, so the profile is read again and the
      // booking is found by number, leg and date. One that names no leg counts as leg 1.
      const auto depois = medir(md, "perfil", [&] { return s::perfil(site); });
      std::optional<Json> reserva_id;
      for (const auto& r : depois.reservas)
        if (r.numero == escolhido.numero && r.perna.value_or(1) == escolhido.perna &&
            r.data_voo == escolhido.data_voo)
          reserva_id = r.id;
      if (!reserva_id) throw std::runtime_error("a reserva feita não aparece no perfil");

      const Json info =
          medir(md, "iniciar", [&] { return s::iniciar_voo(site, *reserva_id, "TESTE"); });
      VooEnviado voo;
      voo.voo_id = info.at("voo_id").get<long long>();
      const auto t_voo = Clock::now();
      // Runs on across the uploads, so no two positions of the flight share a time.
      int n = 0;
      for (int envio = 0; envio < o.envios && !parar; ++envio) {
        // One to three new positions per upload, and now and then an event.
        Json posicoes = Json::array();
        // Uploads carry 1, 2, 3, 1, 2, 3 positions and so on; the default of 20 uploads sends 39.
        for (int k = 0; k <= envio % 3; ++k, ++n) {
          const std::string t = marca_tempo(indice, rodada, n);
          posicoes.push_back({{"t", t},
                              {"lat", -23.0 + indice * 0.01 + n * 1e-4},
                              {"lon", -46.0 - rodada * 0.01 - n * 1e-4},
                              {"alt_ft", 1000 + n * 100},
                              {"vel_kt", 250},
                              {"proa", n % 361},
                              {"vs_fpm", 1500},
                              {"fase", "Subida"}});
          voo.marcas.push_back(t);
        }
        Json eventos = Json::array();
        // Uploads 0, 5, 10 and 15 carry an event, so a full default flight has 4. The count is
        // compared with the database later.
        if (envio % 5 == 0) {
          eventos.push_back({{"t", marca_tempo(indice, rodada, n)},
                             {"tipo", "fase"},
                             {"texto", "Subida"},
                             {"penalidade", 0}});
          ++voo.eventos;
        }
        medir(md, "posicao", [&] {
          s::enviar_posicoes(site, info.at("voo_id"), posicoes, eventos);
          return 0;
        });
        // Waits for a time counted from the start of the flight, not from the last reply, so slow
        // replies do not add up to a drift. With an interval of 3 s the third upload is due at 6
        // s, and one that is already late goes out at once.
        std::this_thread::sleep_until(t_voo +
                                      std::chrono::duration<double>(o.intervalo * (envio + 1)));
      }
      // The same report serves every flight; the 65 minutes agree with 12:00 to 13:05.
      const Json relatorio = {{"hora_saida", "2030-01-01 12:00:00"},
                              {"hora_decolagem", "2030-01-01 12:10:00"},
                              {"hora_pouso", "2030-01-01 13:00:00"},
                              {"hora_chegada", "2030-01-01 13:05:00"},
                              {"minutos_voo", 65},
                              {"combustivel_kg", 1500},
                              {"distancia_nm", 210.5},
                              {"taxa_pouso_fpm", 180},
                              {"lat", -19.6},
                              {"lon", -43.9},
                              {"comentario", "carga"}};
      const auto fim = medir(md, "finalizar",
                             [&] { return s::finalizar_voo(site, info.at("voo_id"), relatorio); });
      voo.finalizado = true;
      voo.status = fim.status;
      // A flight is recorded only once the site has accepted its end. One that broke off earlier
      // is not compared with the database, but main misses it when it counts the flights.
      p.voos.push_back(std::move(voo));
      const auto hist = medir(md, "historico", [&] { return s::historico(site); });
      // The flight just finished is in the pilot's history with its grade.
      const bool no_historico =
          std::any_of(hist.begin(), hist.end(), [&](const s::EntradaHistorico& e) {
            // voo was moved from just above, so the id is read back from the list.
            return e.id == Json(p.voos.back().voo_id) && e.nota.has_value();
          });
      if (!no_historico) throw std::runtime_error("voo finalizado fora do histórico ou sem nota");
      medir(md, "estatisticas", [&] { return s::estatisticas(site); });
    }
  } catch (const std::exception& e) {
    p.ok = false;
    md.problema(p.codigo + ": " + e.what());
  }
}

// Nearest-rank percentile over its own sorted copy. For 10 values and q 0.5 the rank is 5, so
// index 4, the fifth smallest; q 1.0 gives the maximum, and an empty list gives 0.
double percentil(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const Opcoes o = ler_opcoes(argc, argv);
  std::error_code ec;
  const fs::path pasta =
      o.pasta ? *o.pasta
              : fs::temp_directory_path() / ("darevuze-carga-" + std::to_string(::getpid()));
  fs::create_directories(pasta, ec);
  // The -wal and -shm files belong to the old database and must go with it. A leftover port file
  // would make subir return a port from an earlier run.
  for (const char* f : {"site.sqlite3", "site.sqlite3-wal", "site.sqlite3-shm", "porta"})
    fs::remove(pasta / f, ec);

  // Sized once and never grown, because the threads hold references to its elements.
  std::vector<Piloto> pilotos(static_cast<std::size_t>(o.pilotos));
  std::vector<std::pair<std::string, std::string>> contas;
  for (int i = 0; i < o.pilotos; ++i) {
    pilotos[i].codigo = "ZIV" + std::to_string(1000 + i);
    pilotos[i].senha = "carga-" + std::to_string(1000 + i);
    contas.emplace_back(pilotos[i].codigo, pilotos[i].senha);
  }

  Servidor sv;
  try {
    sv = subir(o, pasta, contas);
  } catch (const std::exception& e) {
    std::cerr << "darevuze-carga: " << e.what() << "\n";
    // The folder is left in place here, so the log that the message may point to can still be
    // read.
    return 1;
  }
  std::cout << "site local em " << sv.url << " (pid " << sv.pid << "), pasta " << pasta << "\n"
            << o.pilotos << " pilotos, " << o.rodadas << " rodadas de " << o.envios
            << " envios a cada " << o.intervalo << " s\n"
            << std::flush;

  // The server's memory every 200 ms.
  Medidas md;
  std::atomic<bool> parar{false}, fim_amostras{false};
  // Written by the sampling thread alone and read after its join, so it needs no lock.
  std::vector<std::pair<double, long>> rss;  // (s since start, kB)
  const auto t0 = Clock::now();
  const long rss_inicial = sv.memoria_kb("VmRSS");
  std::thread amostrador([&] {
    while (!fim_amostras) {
      const long kb = sv.memoria_kb("VmRSS");
      rss.emplace_back(std::chrono::duration<double>(Clock::now() - t0).count(), kb);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  std::vector<std::thread> threads;
  for (int i = 0; i < o.pilotos; ++i)
    threads.emplace_back([&, i] { voar(pilotos[i], i, o, sv.url, md, parar); });
  // The watchdog: past the limit every pilot stops after its current request.
  std::mutex mv;
  std::condition_variable cv;
  bool acabou = false;
  std::thread vigia([&] {
    std::unique_lock t(mv);
    // False only when the limit passes with acabou still unset. The predicate also covers pilots
    // who finish before this wait begins.
    if (!cv.wait_for(t, std::chrono::duration<double>(o.limite), [&] { return acabou; }))
      parar = true;
  });
  for (auto& t : threads) t.join();
  {
    // Set under the mutex so that the change cannot fall between the watchdog's test and its
    // sleep, where the notification would be lost.
    std::lock_guard t(mv);
    acabou = true;
  }
  cv.notify_all();
  vigia.join();
  const double duracao = std::chrono::duration<double>(Clock::now() - t0).count();
  // Read while the server is alive, because its /proc entry goes away with it.
  const long pico_kb = sv.memoria_kb("VmHWM");
  fim_amostras = true;
  // The sampler uses sv.pid, which encerrar changes, so it has to end first.
  amostrador.join();
  // The server is stopped before its database is opened, so the checks read a file it no longer
  // writes.
  const bool saiu_bem = sv.encerrar(30);

  // --- Checks against the database the server left ---------------------------
  long posicoes_enviadas = 0, posicoes_ok = 0, voos_finalizados = 0, voos_avaliados = 0;
  std::vector<std::string> problemas;
  try {
    darevuze::site_local::Banco banco(pasta / "site.sqlite3");
    for (const auto& p : pilotos) {
      for (const auto& v : p.voos) {
        const auto id = static_cast<std::int64_t>(v.voo_id);
        posicoes_enviadas += static_cast<long>(v.marcas.size());
        std::vector<std::string> guardadas;
        auto c = banco.preparar("SELECT t FROM posicoes WHERE voo_id = ? ORDER BY id");
        c.ligar(0, id);
        while (c.passo()) guardadas.push_back(c.texto(0));
        // One comparison of the whole ordered lists catches positions that are missing, repeated,
        // altered or out of order. A flight that differs adds nothing to posicoes_ok, so the
        // totals no longer agree.
        if (guardadas == v.marcas)
          posicoes_ok += static_cast<long>(guardadas.size());
        else if (problemas.size() < 10)
          problemas.push_back("voo " + std::to_string(id) + ": " + std::to_string(v.marcas.size()) +
                              " posições enviadas, " + std::to_string(guardadas.size()) +
                              " guardadas");
        auto e = banco.preparar("SELECT COUNT(*) FROM eventos WHERE voo_id = ?");
        e.ligar(0, id);
        // A COUNT query always yields one row, so the result of the step is not tested.
        e.passo();
        if (e.inteiro(0) != v.eventos && problemas.size() < 10)
          problemas.push_back("voo " + std::to_string(id) + ": " + std::to_string(e.inteiro(0)) +
                              " eventos guardados de " + std::to_string(v.eventos));
        if (!v.finalizado) continue;
        ++voos_finalizados;
        auto n = banco.preparar("SELECT estado, nota FROM voos WHERE id = ?");
        n.ligar(0, id);
        // The grade must be present, and the stored state must be the one the pilot was told on
        // finishing.
        if (n.passo() && !n.nulo(1) && n.texto(0) == v.status &&
            (v.status == "aprovado" || v.status == "pendente" || v.status == "reprovado"))
          ++voos_avaliados;
        else if (problemas.size() < 10)
          problemas.push_back("voo " + std::to_string(id) + " finalizado sem nota");
      }
    }
  } catch (const std::exception& e) {
    problemas.push_back(std::string("banco: ") + e.what());
  }

  // --- Report ------------------------------------------------------------------
  std::vector<double> todas;
  std::printf("\n%-13s %7s %9s %9s %9s %9s\n", "pedido", "n", "p50 ms", "p90 ms", "p99 ms",
              "max ms");
  for (const auto& [tipo, v] : md.latencias_ms) {
    // The overall line needs every single time, since percentiles of the separate kinds cannot be
    // combined.
    todas.insert(todas.end(), v.begin(), v.end());
    std::printf("%-13s %7zu %9.1f %9.1f %9.1f %9.1f\n", tipo.c_str(), v.size(), percentil(v, 0.5),
                percentil(v, 0.9), percentil(v, 0.99), percentil(v, 1.0));
  }
  std::printf("%-13s %7zu %9.1f %9.1f %9.1f %9.1f\n", "todos", todas.size(), percentil(todas, 0.5),
              percentil(todas, 0.9), percentil(todas, 0.99), percentil(todas, 1.0));
  std::printf("\n%ld pedidos em %.1f s: %.1f pedidos/s\n", md.pedidos, duracao,
              static_cast<double>(md.pedidos) / duracao);

  // Flat: the highest RSS of the last third of the run against that of the
  // first third, which already holds the start-up and the first flights.
  long max_primeiro = 0, max_ultimo = 0;
  // In a run of 300 s this compares the samples before 100 s with those from 200 s on. A failed
  // reading is 0 and cannot raise a maximum. If the first third peaks at 20000 kB, memoria_plana
  // below allows 20000 + 2000 + 2048 = 24048 kB.
  for (const auto& [t, kb] : rss) {
    if (t < duracao / 3) max_primeiro = std::max(max_primeiro, kb);
    if (t >= 2 * duracao / 3) max_ultimo = std::max(max_ultimo, kb);
  }
  std::printf(
      "memória do site: RSS %ld kB ao começar, máx. %ld kB no 1º terço, máx. %ld kB no último "
      "terço, pico (VmHWM) %ld kB\n",
      rss_inicial, max_primeiro, max_ultimo, pico_kb);

  long voados = 0;
  for (const auto& p : pilotos) voados += static_cast<long>(p.voos.size());
  // 180 with the default options. A run cut short by the time limit fails this check even if every
  // flight begun was finished.
  const long esperados = static_cast<long>(o.pilotos) * o.rodadas;
  // SQLite's page cache may still fill up to its default 2 MiB as the file grows.
  const bool memoria_plana = max_ultimo <= max_primeiro + max_primeiro / 10 + 2048;
  struct Conferencia {
    const char* nome;
    bool ok;
    std::string detalhe;
  };
  // The check on positions also needs an empty problemas, so a wrong event count, a missing grade
  // or a database error fails it too.
  const std::vector<Conferencia> conf = {
      {"sem 5xx", md.erros_5xx == 0, std::to_string(md.erros_5xx) + " respostas 5xx"},
      {"sem outras falhas",
       md.outras_falhas == 0 &&
           std::all_of(pilotos.begin(), pilotos.end(), [](const Piloto& p) { return p.ok; }),
       std::to_string(md.outras_falhas) + " pedidos recusados"},
      {"todos os voos voados", voados == esperados && !parar,
       std::to_string(voados) + " de " + std::to_string(esperados)},
      {"cada posição guardada uma vez", posicoes_ok == posicoes_enviadas && problemas.empty(),
       std::to_string(posicoes_ok) + " de " + std::to_string(posicoes_enviadas)},
      {"cada voo finalizado avaliado", voos_avaliados == voos_finalizados,
       std::to_string(voos_avaliados) + " de " + std::to_string(voos_finalizados)},
      {"memória plana", memoria_plana,
       std::to_string(max_primeiro) + " kB -> " + std::to_string(max_ultimo) + " kB"},
      {"site encerrou sozinho", saiu_bem,
       saiu_bem ? "saída 0" : "não saiu em 30 s ou saiu com erro"},
  };
  bool tudo = true;
  std::printf("\n");
  for (const auto& c : conf) {
    std::printf("[%s] %s: %s\n", c.ok ? " ok  " : "FALHA", c.nome, c.detalhe.c_str());
    tudo = tudo && c.ok;
  }
  for (const auto& f : md.primeiras_falhas) std::printf("  falha: %s\n", f.c_str());
  for (const auto& p : problemas) std::printf("  problema: %s\n", p.c_str());
  // A folder named with --pasta is kept, with its database and log.
  if (!o.pasta) fs::remove_all(pasta, ec);
  return tudo ? 0 : 1;
}
