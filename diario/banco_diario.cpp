/*
 * Keeps flights in a SQLite file: one row per flight in voos, its readings packed into numbered
 * rows of blocos, its events in eventos. Opening for writing examines the file and migrates it in
 * one transaction, then either returns a connection or sets the file aside and starts a new one;
 * opening for reading changes nothing. A writer calls iniciar_voo first and uses the Gravacao it
 * returns to number the blocks and readings that follow. SQLite result codes become exception
 * types, and those types decide whether abrir replaces a file or gives up.
 */
#include "diario/banco_diario.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "base/caminho.h"
#include "base/falha_disco.h"
#include "diario/vfs_falhas.h"

namespace darevuze::diario {

namespace fs = std::filesystem;

namespace {}  // namespace

// Builds a message from the program's own phrase, SQLite's text and, where there is one, the
// system's cause. sqlite3_errmsg describes the latest call on the connection, so this must run
// before the handle is used again or closed. Without a handle only the code's generic text is
// available.
std::string motivo_sqlite(sqlite3* db, int rc) {
  const std::string sistema = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff gives 10, SQLITE_IOERR.
  const int primario = rc & 0xff;
  const char* nosso = nullptr;
  switch (primario) {
    case SQLITE_FULL:
      nosso = "disco cheio";
      break;
    case SQLITE_IOERR:
      nosso = "erro de leitura/gravação do disco";
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      nosso = "arquivo danificado";
      break;
    case SQLITE_READONLY:
      nosso = "pasta só de leitura";
      break;
    case SQLITE_CANTOPEN:
      nosso = "não consegui abrir o arquivo";
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      nosso = "sem permissão";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      nosso = "o diário está em uso por outro programa";
      break;
    default:
      return sistema;
  }
  // The system's own cause, where SQLite kept one, says more than its code.
  const int e =
      db && primario != SQLITE_CORRUPT && primario != SQLITE_NOTADB ? sqlite3_system_errno(db) : 0;
  if (e) {
    // Where the system's text already has a parenthesis, SQLite's text goes inside it: "disco
    // cheio (X)" becomes "disco cheio (sistema: X)". The closing parenthesis comes from the tail
    // of the original text.
    const std::string disco = motivo_disco(e);
    if (const auto p = disco.find(" ("); p != std::string::npos)
      return disco.substr(0, p) + " (" + sistema + ": " + disco.substr(p + 2);
    return std::string(nosso) + " (" + sistema + ": " + disco + ")";
  }
  return std::string(nosso) + " (" + sistema + ")";
}

namespace {

// The exception type is what callers act on: abrir sets a file aside on DiarioDanificado, and
// abrir_leitura explains the folder's permissions on DiarioInacessivel. Moving a code from one
// group to another therefore changes what happens to the pilot's file.
[[noreturn]] void lancar(int rc, const std::string& msg) {
  const int primario = rc & 0xff;
  if (primario == SQLITE_CORRUPT || primario == SQLITE_NOTADB) throw DiarioDanificado(msg);
  if (primario == SQLITE_CANTOPEN || primario == SQLITE_READONLY || primario == SQLITE_PERM)
    throw DiarioInacessivel(msg);
  throw ErroDiario(msg);
}

[[noreturn]] void falhar(sqlite3* db, int rc, const std::string& o_que) {
  lancar(rc, o_que + ": " + motivo_sqlite(db, rc));
}

// sqlite3_exec runs each statement of a text separated by semicolons, which the migrations rely
// on. Result rows are dropped.
void executar(sqlite3* db, const char* sql) {
  char* erro = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &erro);
  if (rc != SQLITE_OK) {
    // Freed before the throw, which would otherwise leak it; motivo_sqlite reads the text again
    // from the connection.
    sqlite3_free(erro);
    lancar(rc, motivo_sqlite(db, rc));
  }
}

// A prepared statement, finalised at the end of its scope.
class Comando {
 public:
  // When the prepare fails st_ stays null, so the throw leaves nothing to finalise even though the
  // destructor does not run.
  Comando(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    if (rc != SQLITE_OK) falhar(db, rc, "erro no diário");
  }
  ~Comando() { sqlite3_finalize(st_); }
  // A copy would finalise the same statement twice.
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  // Parameters count from 1, while the columns below count from 0. SQLITE_TRANSIENT makes SQLite
  // copy the bytes, so a temporary string may die before the statement runs. An empty string is
  // bound as empty text, not NULL, as the NOT NULL columns need.
  Comando& texto(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Comando& blob(int i, const std::string& s) {
    sqlite3_bind_blob(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Comando& inteiro(int i, long long v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Comando& real(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  Comando& nulo(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
  }
  // True while there is a row.
  bool passo() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    falhar(db_, rc, "erro no diário");
  }
  // Runs to the end, ignoring rows, then resets so that the statement no longer holds a lock. The
  // bound values survive the reset.
  void rodar() {
    while (passo()) {
    }
    sqlite3_reset(st_);
  }
  // Also clears the bindings, so a parameter left unbound on the next run is NULL rather than the
  // previous row's value.
  void reiniciar() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

  // The text is fetched before its length, because the fetch may convert the value and change its
  // size. NULL and empty text both come back as an empty string; use col_nula where the difference
  // matters.
  std::string col_texto(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)))
             : std::string();
  }
  std::string col_blob(int i) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)))
             : std::string();
  }
  long long col_inteiro(int i) const { return sqlite3_column_int64(st_, i); }
  double col_real(int i) const { return sqlite3_column_double(st_, i); }
  bool col_nula(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
  // Keeps NULL apart from a stored 0, which col_inteiro alone would return for both.
  std::optional<long long> col_opcional(int i) const {
    if (col_nula(i)) return std::nullopt;
    return col_inteiro(i);
  }
  // With exceptions turned off in the parser, text that is not JSON becomes null, so one bad value
  // does not stop a whole list from being read.
  Json col_json(int i) const {
    if (col_nula(i)) return nullptr;
    Json j = Json::parse(col_texto(i), nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
  }

 private:
  // Borrowed, and used for error texts: the connection must outlive the statement.
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

long long inteiro_pragma(sqlite3* db, const char* sql) {
  Comando c(db, sql);
  return c.passo() ? c.col_inteiro(0) : 0;
}

// A missing key or a value that is not a string gives empty text: a "numero" stored as the number
// 12 is not converted.
std::string texto_info(const Json& info, const char* chave) {
  if (!info.is_object()) return "";
  const auto it = info.find(chave);
  if (it == info.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

// "diario.sqlite" -> "diario.danificado-20250101-120000.sqlite", not taken yet.
fs::path lugar_ao_lado(const fs::path& arq, const char* motivo) {
  // "2025-01-01 12:00:00" -> "20250101-120000".
  std::string carimbo;
  const double agora =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (char c : rastreio::utc_de(agora))
    if (c == ' ')
      carimbo += '-';
    else if (c != '-' && c != ':')
      carimbo += c;
  std::error_code ec;
  // A second file set aside within the same second gets "-2", then "-3", so an earlier one is not
  // overwritten: "diario.danificado-20250101-120000-2.sqlite".
  for (int i = 1;; ++i) {
    fs::path p = arq;
    std::string nome = arq.stem().string() + "." + motivo + "-" + carimbo;
    if (i > 1) nome += "-" + std::to_string(i);
    p.replace_filename(fs::path(nome) += arq.extension());
    if (!fs::exists(p, ec)) return p;
  }
}

// Appends to the whole name, extension included, as SQLite names its companions: "diario.sqlite"
// gives "diario.sqlite-wal".
fs::path com_sufixo(fs::path p, const char* sufixo) {
  p += sufixo;
  return p;
}

// Moves the file (and its write-ahead log, which belongs to it) out of the way;
// the shared-memory index is rebuilt by SQLite and goes.
fs::path por_de_lado(const fs::path& arq, const char* motivo) {
  const fs::path destino = lugar_ao_lado(arq, motivo);
  std::error_code ec;
  fs::rename(arq, destino, ec);
  if (ec) throw ErroDiario("não consegui pôr de lado " + utf8(arq) + " (" + ec.message() + ")");
  // SQLite looks for the log under the database's own name plus "-wal", so it is renamed to match.
  // It may hold commits not yet copied into the main file.
  if (fs::exists(com_sufixo(arq, "-wal"), ec))
    fs::rename(com_sufixo(arq, "-wal"), com_sufixo(destino, "-wal"), ec);
  fs::remove(com_sufixo(arq, "-shm"), ec);
  fs::remove(com_sufixo(arq, "-journal"), ec);
  return destino;
}

// `motivo` is "estranho" or "danificado".
void por_de_lado_e_avisar(const fs::path& arq, const char* motivo,
                          const std::function<void(const std::string&)>& avisar) {
  // Moved first, so the notice can give the final name; if the move throws, no notice is sent. An
  // empty avisar means silence.
  const fs::path lado = por_de_lado(arq, motivo);
  if (avisar)
    avisar("Diário de bordo " +
           std::string(motivo == std::string("estranho") ? "desconhecido" : "danificado") +
           ": guardado como " + utf8(lado.filename()) + "; um novo foi começado.");
}

// The logbook is the pilot's alone: the file is 0600 before SQLite opens it,
// and its -wal and -shm, which SQLite creates with the file's mode, follow. A
// file of an older version is closed the same way. (Inside the pilot folder,
// itself 0700, no one else reaches the new file in the instant before.) On
// Windows the profile folder's permissions keep it the user's.
void so_do_usuario(const fs::path& arq) {
#ifndef _WIN32
  std::error_code ec;
  // Append mode creates a missing file without truncating one that appeared meanwhile. SQLite
  // takes a file of zero bytes as an empty database, which examinar then reports as novo.
  if (!fs::exists(arq, ec)) std::ofstream(arq, std::ios::app | std::ios::binary);
  for (const char* sufixo : {"", "-wal", "-shm"}) {
    fs::path p = arq;
    p += sufixo;
    // symlink_status does not follow links, so a link fails the regular-file test and its target's
    // permissions stay as they are. A missing -wal or -shm is skipped in the same way.
    const auto s = fs::symlink_status(p, ec);
    if (!ec && fs::is_regular_file(s) &&
        (s.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
      fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                      ec);
  }
#else
  (void)arq;
#endif
}

// Opens the connection without reading the contents: a damaged file usually shows only at the
// first statement. SQLITE_OPEN_NOMUTEX leaves out the connection's lock, so two threads must not
// use one connection at the same time.
sqlite3* abrir_sqlite(const fs::path& arq, int flags) {
  sqlite3* db = nullptr;
  // SQLite expects the path in UTF-8 on every platform.
  const std::u8string u = arq.u8string();
  const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(u.c_str()), &db,
                                 flags | SQLITE_OPEN_NOMUTEX, vfs_com_falhas());
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails; it holds the error text, so the
    // message is taken before the close.
    const std::string msg = motivo_sqlite(db, rc);
    sqlite3_close(db);
    lancar(rc, "não consegui abrir " + utf8(arq) + " (" + msg + ")");
  }
  // A statement that finds the file locked waits up to 5 s before it gives SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // From here on result codes may carry extra bits, hence the masks with 0xff wherever a code is
  // compared.
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// Into write-ahead logging. The switch upgrades a read lock to a write lock,
// which SQLite refuses at once, without its busy wait, while another
// connection holds one: tried again for as long as that wait would have lasted.
// A file already switched by the other opener answers at once.
void modo_wal(sqlite3* db) {
  for (int tentativa = 0;; ++tentativa) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    // 500 waits of 10 ms make the 5 s of the busy timeout. An error other than SQLITE_BUSY is
    // thrown at once.
    if ((rc & 0xff) != SQLITE_BUSY || tentativa >= 500) falhar(db, rc, "erro no diário");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// PRAGMA quick_check over the whole file (some milliseconds for a logbook of
// 15 hours); throws DiarioDanificado with its first finding.
void verificar_integridade(sqlite3* db) {
  // The argument stops the check at its first finding. A sound file answers with the single row
  // "ok".
  Comando c(db, "PRAGMA quick_check(1)");
  const std::string r = c.passo() ? c.col_texto(0) : std::string("sem resposta");
  if (r != "ok") throw DiarioDanificado("o diário não passou na verificação (" + r + ")");
}

// What examinar finds: an empty file, a logbook of this version or an older one, a file of
// something else, or a logbook from a newer program.
enum class Tipo { novo, nosso, estranho, mais_novo };

// Makes several reads that must agree, so the caller holds a transaction around it.
Tipo examinar(sqlite3* db) {
  const long long app = inteiro_pragma(db, "PRAGMA application_id");
  const long long versao = inteiro_pragma(db, "PRAGMA user_version");
  const long long tabelas = inteiro_pragma(db, "SELECT count(*) FROM sqlite_master");
  // Without our mark, only a file with no tables and version 0 may be taken over. No tables but a
  // user_version of 3 is still someone else's.
  if (app != ID_APLICACAO) return tabelas == 0 && versao == 0 ? Tipo::novo : Tipo::estranho;
  // Tested before the tables, since a newer version may have renamed them and must not be taken
  // for a stranger's file.
  if (versao > VERSAO_BANCO) return Tipo::mais_novo;
  // Our mark on a file whose tables are gone is no logbook any more.
  if (versao >= 1 &&
      inteiro_pragma(db, "SELECT count(*) FROM sqlite_master WHERE name = 'voos'") == 0)
    return Tipo::estranho;
  return Tipo::nosso;
}

// Each step takes the file from the version before it to its own.
constexpr const char* MIGRACOES[] = {
    // 0 -> 1
    "CREATE TABLE voos ("
    " id INTEGER PRIMARY KEY,"
    " url TEXT NOT NULL, voo_id TEXT NOT NULL,"
    " piloto TEXT NOT NULL DEFAULT '', numero TEXT NOT NULL DEFAULT '',"
    " origem TEXT NOT NULL DEFAULT '', destino TEXT NOT NULL DEFAULT '',"
    " matricula TEXT NOT NULL DEFAULT '', tipo TEXT NOT NULL DEFAULT '',"
    " sim TEXT NOT NULL DEFAULT '', info TEXT NOT NULL DEFAULT '{}',"
    " inicio REAL NOT NULL, intervalo REAL NOT NULL DEFAULT 30,"
    " situacao TEXT NOT NULL, retomadas INTEGER NOT NULL DEFAULT 0,"
    " leituras INTEGER NOT NULL DEFAULT 0, toque_fpm INTEGER, minutos INTEGER,"
    " relatorio TEXT, relatorio_em REAL, resposta TEXT, status TEXT, nota TEXT);"
    "CREATE INDEX voos_chave ON voos(url, voo_id);"
    "CREATE INDEX voos_inicio ON voos(inicio);"
    "CREATE TABLE blocos ("
    " voo INTEGER NOT NULL REFERENCES voos(id) ON DELETE CASCADE,"
    " n INTEGER NOT NULL, primeira INTEGER NOT NULL, quantas INTEGER NOT NULL,"
    " t_inicio REAL NOT NULL, dados BLOB NOT NULL, UNIQUE (voo, n));"
    "CREATE TABLE eventos ("
    " voo INTEGER NOT NULL REFERENCES voos(id) ON DELETE CASCADE,"
    " n INTEGER NOT NULL, leitura INTEGER NOT NULL, t TEXT NOT NULL, tipo TEXT NOT NULL,"
    " texto TEXT NOT NULL, penalidade INTEGER NOT NULL, PRIMARY KEY (voo, n)) WITHOUT ROWID;",
};
// Raising VERSAO_BANCO without adding its migration, or the reverse, stops the build; _migrar
// would otherwise index past the array.
static_assert(std::size(MIGRACOES) == VERSAO_BANCO);

// The order is a contract with ler_resumo, which reads columns 0 to 17 by position. ler appends
// its own from 18, so a column added here shifts those indices too.
constexpr const char* COLUNAS_RESUMO =
    "id, url, voo_id, piloto, numero, origem, destino, matricula, tipo, sim, inicio, situacao, "
    "minutos, toque_fpm, status, nota, leituras, retomadas";

ResumoVoo ler_resumo(const Comando& c) {
  ResumoVoo r;
  r.id = c.col_inteiro(0);
  r.url = c.col_texto(1);
  r.voo_id = c.col_texto(2);
  r.piloto = c.col_texto(3);
  r.numero = c.col_texto(4);
  r.origem = c.col_texto(5);
  r.destino = c.col_texto(6);
  r.matricula = c.col_texto(7);
  r.tipo = c.col_texto(8);
  r.sim = c.col_texto(9);
  r.inicio = c.col_real(10);
  r.situacao = c.col_texto(11);
  // Empty until a report or a touchdown has been recorded, as opposed to a recorded 0.
  r.minutos = c.col_opcional(12);
  r.toque_fpm = c.col_opcional(13);
  r.status = c.col_texto(14);
  r.nota = c.col_json(15);
  r.leituras = c.col_inteiro(16);
  r.retomadas = c.col_inteiro(17);
  return r;
}

}  // namespace

// Takes ownership of the handle; the destructor closes it.
BancoDiario::BancoDiario(sqlite3* db, fs::path arquivo) : db_(db), arquivo_(std::move(arquivo)) {}

BancoDiario::~BancoDiario() {
  // sqlite3_close refuses while a statement is still alive, so every Comando on this connection
  // must be gone by now. A transaction left open is rolled back.
  sqlite3_close(db_);
}

// Returns a writable logbook at the current version. A foreign or damaged file is set aside and
// the loop runs again on a new one; a newer logbook and other errors end in an exception.
std::unique_ptr<BancoDiario> BancoDiario::abrir(
    const fs::path& arquivo, const std::function<void(const std::string&)>& avisar) {
  std::error_code ec;
  // A bare file name has an empty parent, which create_directories would report as an error.
  if (!arquivo.parent_path().empty()) {
    fs::create_directories(arquivo.parent_path(), ec);
    if (ec)
      throw ErroDiario("não consegui criar a pasta " + utf8(arquivo.parent_path()) + " (" +
                       ec.message() + ")");
  }
  // Twice at most: a file set aside leaves the place to a new one.
  for (int tentativa = 0;; ++tentativa) {
    so_do_usuario(arquivo);
    sqlite3* db = abrir_sqlite(arquivo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Wrapped at once, so each throw below closes the connection.
    std::unique_ptr<BancoDiario> b(new BancoDiario(db, arquivo));
    const char* motivo = nullptr;
    try {
      // Look and migrate as one writer: read as three snapshots, a file another
      // opener was migrating at that moment looked like someone else's.
      b->comecar();
      Tipo t;
      try {
        t = examinar(db);
        if (t == Tipo::novo || t == Tipo::nosso) {
          b->_migrar();
          b->confirmar();
        } else {
          // Untouched: a file not ours is kept as it was.
          b->desfazer();
        }
      } catch (...) {
        // Covers a failed migration or commit: neither half-made tables nor a version mark stays
        // behind.
        b->desfazer();
        throw;
      }
      switch (t) {
        case Tipo::mais_novo:
          throw DiarioRecusado("o diário " + utf8(arquivo) +
                               " é de uma versão mais nova do Darevuze");
        case Tipo::estranho:
          motivo = "estranho";
          break;
        case Tipo::novo:
        case Tipo::nosso:
          // Outside a transaction, where SQLite allows the change; it changes
          // nothing the check above relied on.
          modo_wal(db);
          // In WAL mode FULL syncs the log at each commit, so a committed flight survives a power
          // cut.
          executar(db, "PRAGMA synchronous = FULL");
          // SQLite does not store this in the file and has it off by default. Without it on each
          // connection, deleting a flight would leave its blocks and events behind.
          executar(db, "PRAGMA foreign_keys = ON");
          // Damage inside a page no statement of the open reaches (a block of
          // readings) is found here, before a flight is written into the file.
          if (t == Tipo::nosso) verificar_integridade(db);
          return b;
      }
    } catch (const DiarioDanificado&) {
      motivo = "danificado";
    }
    // Closed before the rename: Windows refuses to move an open database, and elsewhere the
    // connection would go on using the moved file.
    b.reset();
    if (tentativa > 0) throw ErroDiario("o diário " + utf8(arquivo) + " continua ilegível");
    por_de_lado_e_avisar(arquivo, motivo, avisar);
  }
}

// For a caller that already knows the file is damaged: it is set aside without being examined. A
// missing file makes the rename fail and throws ErroDiario.
std::unique_ptr<BancoDiario> BancoDiario::recomecar(
    const fs::path& arquivo, const std::function<void(const std::string&)>& avisar) {
  por_de_lado_e_avisar(arquivo, "danificado", avisar);
  return abrir(arquivo, avisar);
}

// Never creates, migrates or moves the file, so whatever abrir would repair or replace is an error
// here.
std::unique_ptr<BancoDiario> BancoDiario::abrir_leitura(const fs::path& arquivo) {
  std::error_code ec;
  if (!fs::is_regular_file(arquivo, ec)) throw ErroDiario("não há diário em " + utf8(arquivo));
  sqlite3* db = abrir_sqlite(arquivo, SQLITE_OPEN_READONLY);
  std::unique_ptr<BancoDiario> b(new BancoDiario(db, arquivo));
  Tipo t;
  long long versao = 0;
  try {
    // One snapshot, as abrir's: a writer migrating the file meanwhile is either
    // seen whole or not at all.
    executar(db, "BEGIN");
    t = examinar(db);
    versao = inteiro_pragma(db, "PRAGMA user_version");
    // Ends the snapshot, so that later reads see new commits.
    b->desfazer();
  } catch (const DiarioInacessivel& e) {
    // A healthy logbook in a folder that cannot be written: SQLite writes its
    // index beside the file even to read it.
    const fs::path pasta = arquivo.parent_path().empty() ? fs::path(".") : arquivo.parent_path();
    throw DiarioInacessivel("não consegui ler o diário " + utf8(arquivo) + ": a pasta " +
                            utf8(pasta) + " não pode ser gravada (" + e.what() + ")");
  } catch (const DiarioDanificado&) {
    throw ErroDiario(utf8(arquivo) + " não é um diário do Darevuze");
  } catch (const ErroDiario& e) {
    throw ErroDiario("não consegui ler o diário " + utf8(arquivo) + " (" + e.what() + ")");
  }
  if (t == Tipo::mais_novo)
    throw ErroDiario("o diário " + utf8(arquivo) + " é de uma versão mais nova do Darevuze");
  // An older logbook is refused as well, since a read-only connection cannot migrate it.
  if (t != Tipo::nosso || versao != VERSAO_BANCO)
    throw ErroDiario(utf8(arquivo) + " não é um diário do Darevuze");
  return b;
}

// Must run inside the caller's transaction. Both marks live in the database header and roll back
// together with the tables, so a step is either wholly applied or not at all. MIGRACOES[v] leads
// from v to v + 1: an empty file at 0 runs entry 0 and is marked 1.
void BancoDiario::_migrar() {
  for (long long v = inteiro_pragma(db_, "PRAGMA user_version"); v < VERSAO_BANCO; ++v) {
    executar(db_, MIGRACOES[v]);
    executar(db_, ("PRAGMA application_id = " + std::to_string(ID_APLICACAO)).c_str());
    executar(db_, ("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
  }
}

void BancoDiario::comecar() {
  // IMMEDIATE takes the write lock now, where the busy timeout applies, instead of upgrading a
  // read lock halfway through.
  executar(db_, "BEGIN IMMEDIATE");
}
void BancoDiario::confirmar() {
  executar(db_, "COMMIT");
}
void BancoDiario::desfazer() noexcept {
  // The result is ignored on purpose: after some errors SQLite has already rolled back, and a
  // ROLLBACK with no transaction open only returns an error.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Touches every flight in progress, so it belongs before iniciar_voo; afterwards it would also
// mark the flight being recorded.
void BancoDiario::encerrar_pendentes() {
  Comando c(db_, "UPDATE voos SET situacao = ? WHERE situacao = ?");
  c.texto(1, NAO_ENVIADO).texto(2, EM_ANDAMENTO).rodar();
}

// The pair is indexed but not unique, as a flight started afresh gets another row; the highest id
// is the latest.
std::optional<long long> BancoDiario::procurar(const voo::ChaveDiario& chave) const {
  Comando c(db_, "SELECT id FROM voos WHERE url = ? AND voo_id = ? ORDER BY id DESC LIMIT 1");
  c.texto(1, chave.url).texto(2, chave.voo_id);
  if (!c.passo()) return std::nullopt;
  return c.col_inteiro(0);
}

long long BancoDiario::_novo_voo(const voo::InicioDiario& i) {
  Comando c(db_,
            "INSERT INTO voos (url, voo_id, piloto, numero, origem, destino, matricula, tipo, sim, "
            "info, inicio, intervalo, situacao, retomadas) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // info is stored whole, with some of its fields copied into columns so that the list need not
  // parse it. A null info becomes an empty object. retomadas starts at 1 for a resumed flight the
  // logbook had no row for.
  c.texto(1, i.chave.url)
      .texto(2, i.chave.voo_id)
      .texto(3, i.piloto)
      .texto(4, texto_info(i.info, "numero"))
      .texto(5, texto_info(i.info, "origem"))
      .texto(6, texto_info(i.info, "destino"))
      .texto(7, texto_info(i.info, "matricula"))
      .texto(8, i.tipo)
      .texto(9, i.sim)
      .texto(10, json_texto(i.info.is_null() ? Json::object() : i.info))
      .real(11, i.agora)
      .real(12, i.intervalo)
      .texto(13, EM_ANDAMENTO)
      .inteiro(14, i.retomado ? 1 : 0)
      .rodar();
  // id is an INTEGER PRIMARY KEY, so it is the rowid. Read it before another insert on this
  // connection.
  return sqlite3_last_insert_rowid(db_);
}

// Adds a flight or reconciles a resumed one with the tracker's restored state, and returns where
// the next block starts. A resume takes many writes, so the caller's transaction is what makes
// them take effect together.
Gravacao BancoDiario::iniciar_voo(const voo::InicioDiario& inicio) {
  Gravacao g;
  // Without a resume an existing row with the same key is left alone and a new one is made.
  const auto existente = inicio.retomado ? procurar(inicio.chave) : std::nullopt;
  if (!existente) {
    g.id = _novo_voo(inicio);
    g.t_inicio = inicio.retomado ? inicio.t : 0;
    for (std::size_t n = 0; n < inicio.eventos.size(); ++n)
      gravar_evento(g.id, static_cast<long long>(n), 0, inicio.eventos[n]);
    return g;
  }

  // The resume file may be behind what the logbook kept (it is saved every
  // 10 s) or ahead of it (the logbook commits every 30 s): readings the
  // restored tracker never took are dropped, so no reading comes twice.
  g.id = *existente;
  // With no blocks stored these values make recording start at block 0, reading 0.
  long long mantidas = 0;
  long long ultimo_bloco = -1;
  {
    struct Bloco {
      long long n, primeira;
      double t_inicio;
      std::vector<Leitura> leituras;
      bool pecas;
    };
    // Loaded in full first, so that no SELECT is open on blocos while the loop below deletes and
    // replaces its rows.
    std::vector<Bloco> blocos;
    {
      Comando c(db_, "SELECT n, primeira, t_inicio, dados FROM blocos WHERE voo = ? ORDER BY n");
      c.inteiro(1, g.id);
      while (c.passo()) {
        const std::string dados = c.col_blob(3);
        blocos.push_back({c.col_inteiro(0), c.col_inteiro(1), c.col_real(2), desempacotar(dados),
                          em_pecas(dados)});
      }
    }
    // Once a block is cut, every later one lies beyond the restored time and is deleted.
    bool cortou = false;
    for (auto& b : blocos) {
      if (cortou) {
        Comando d(db_, "DELETE FROM blocos WHERE voo = ? AND n = ?");
        d.inteiro(1, g.id).inteiro(2, b.n).rodar();
        continue;
      }
      // Replays the tracker's clock from the block's start. With t_inicio 100, steps that add 1 s
      // each and inicio.t 102.5, the readings ending at 101 and 102 stay and the one ending at 103
      // goes: k is 2, and with primeira 50 mantidas becomes 52. A reading that ends exactly at
      // inicio.t is kept.
      double t = b.t_inicio;
      std::size_t k = 0;
      while (k < b.leituras.size()) {
        const double depois = passo_rastreador(t, b.leituras[k].dt);
        if (depois > inicio.t) break;
        t = depois;
        ++k;
      }
      // Advances even if this block is emptied and deleted below. The gap in the numbers does no
      // harm, because blocks are read by order of n.
      ultimo_bloco = b.n;
      mantidas = b.primeira + static_cast<long long>(k);
      if (k == b.leituras.size() && b.pecas) {
        // The block the run that ended left open: it closes now, packed whole.
        gravar_bloco(Gravacao{g.id, b.n, b.primeira, b.t_inicio, std::move(b.leituras), {}});
      } else if (k < b.leituras.size()) {
        cortou = true;
        b.leituras.resize(k);
        if (k == 0) {
          Comando d(db_, "DELETE FROM blocos WHERE voo = ? AND n = ?");
          d.inteiro(1, g.id).inteiro(2, b.n).rodar();
        } else {
          Gravacao parcial{g.id, b.n, b.primeira, b.t_inicio, std::move(b.leituras), {}, true};
          // Replaces the stored block, as it has the same flight and number.
          gravar_bloco(parcial);
        }
      }
    }
  }
  {
    // The resume file decides how many events exist. With five in it, stored events 5 and 6 are
    // deleted and 0 to 4 keep their rows and reading numbers through OR IGNORE. Had the logbook
    // only 0 to 2, events 3 and 4 would be added at the last kept reading.
    Comando d(db_, "DELETE FROM eventos WHERE voo = ? AND n >= ?");
    d.inteiro(1, g.id).inteiro(2, static_cast<long long>(inicio.eventos.size())).rodar();
    Comando e(db_,
              "INSERT OR IGNORE INTO eventos (voo, n, leitura, t, tipo, texto, penalidade) "
              "VALUES (?,?,?,?,?,?,?)");
    for (std::size_t n = 0; n < inicio.eventos.size(); ++n) {
      const auto& ev = inicio.eventos[n];
      e.inteiro(1, g.id)
          .inteiro(2, static_cast<long long>(n))
          .inteiro(3, mantidas)
          .texto(4, ev.t)
          .texto(5, ev.tipo)
          .texto(6, ev.texto)
          .inteiro(7, ev.penalidade)
          .rodar();
      e.reiniciar();
    }
  }
  {
    // The flight is in progress again, so a report from before the interruption no longer holds.
    Comando u(db_,
              "UPDATE voos SET situacao = ?, retomadas = retomadas + 1, leituras = ?, relatorio = "
              "NULL, relatorio_em = NULL WHERE id = ?");
    u.texto(1, EM_ANDAMENTO).inteiro(2, mantidas).inteiro(3, g.id).rodar();
  }
  // A new block starts where the restored tracker stands.
  g.bloco = ultimo_bloco + 1;
  // Readings go on without a gap in their numbers, while time may jump: if the logbook ends at 930
  // s and the tracker resumes at 950, the new block starts at 950.
  g.primeira = mantidas;
  g.t_inicio = inicio.t;
  return g;
}

// Writes a block under its flight and number, replacing an earlier, shorter save of it. An empty
// block leaves no row and does not touch the count.
void BancoDiario::gravar_bloco(const Gravacao& g) {
  if (g.leituras.empty()) return;
  Comando c(db_,
            "INSERT OR REPLACE INTO blocos (voo, n, primeira, quantas, t_inicio, dados) "
            "VALUES (?,?,?,?,?,?)");
  // The pieces already packed are used only if they cover each reading of the block; otherwise the
  // readings are packed again, so none is left out.
  c.inteiro(1, g.id)
      .inteiro(2, g.bloco)
      .inteiro(3, g.primeira)
      .inteiro(4, static_cast<long long>(g.leituras.size()))
      .real(5, g.t_inicio)
      .blob(6,
            !g.pecas.empty() && g.em_pecas == g.leituras.size() ? g.pecas : empacotar(g.leituras))
      .rodar();
  // The total follows from the last block written: primeira 1200 with 300 readings gives 1500.
  // Saving an earlier block later would lower it.
  Comando u(db_, "UPDATE voos SET leituras = ? WHERE id = ?");
  u.inteiro(1, g.primeira + static_cast<long long>(g.leituras.size())).inteiro(2, g.id).rodar();
}

// Writing the same event number again replaces the row instead of failing on the primary key.
void BancoDiario::gravar_evento(long long voo, long long n, long long leitura,
                                const rastreio::Evento& e) {
  Comando c(db_,
            "INSERT OR REPLACE INTO eventos (voo, n, leitura, t, tipo, texto, penalidade) "
            "VALUES (?,?,?,?,?,?,?)");
  c.inteiro(1, voo)
      .inteiro(2, n)
      .inteiro(3, leitura)
      .texto(4, e.t)
      .texto(5, e.tipo)
      .texto(6, e.texto)
      .inteiro(7, e.penalidade)
      .rodar();
}

void BancoDiario::gravar_toque(long long voo, long long fpm) {
  Comando c(db_, "UPDATE voos SET toque_fpm = ? WHERE id = ?");
  c.inteiro(1, fpm).inteiro(2, voo).rodar();
}

// A missing touchdown rate keeps the one gravar_toque stored, through coalesce: with 212 stored, a
// report without a rate leaves 212 and one with 180 makes it 180. Missing minutes become NULL.
void BancoDiario::gravar_relatorio(long long voo, const Json& relatorio, double agora) {
  Comando c(db_,
            "UPDATE voos SET relatorio = ?, relatorio_em = ?, minutos = ?, toque_fpm = "
            "coalesce(?, toque_fpm) WHERE id = ?");
  c.texto(1, json_texto(relatorio)).real(2, agora);
  const auto min =
      relatorio.is_object() ? inteiro_json(relatorio.value("minutos_voo", Json())) : std::nullopt;
  const auto toque = relatorio.is_object() ? inteiro_json(relatorio.value("taxa_pouso_fpm", Json()))
                                           : std::nullopt;
  if (min)
    c.inteiro(3, *min);
  else
    c.nulo(3);
  if (toque)
    c.inteiro(4, *toque);
  else
    c.nulo(4);
  c.inteiro(5, voo).rodar();
}

// nota is stored as JSON text, so a number or a string comes back from col_json with its type; an
// absent one is stored as null. A status that is not a string becomes empty. The flight counts as
// sent whatever the answer holds.
void BancoDiario::gravar_resposta(long long voo, const Json& resposta) {
  Comando c(db_, "UPDATE voos SET resposta = ?, status = ?, nota = ?, situacao = ? WHERE id = ?");
  const Json status = resposta.is_object() ? resposta.value("status", Json()) : Json();
  const Json nota = resposta.is_object() ? resposta.value("nota", Json()) : Json();
  c.texto(1, json_texto(resposta))
      .texto(2, status.is_string() ? status.get<std::string>() : std::string())
      .texto(3, json_texto(nota))
      .texto(4, ENVIADO)
      .inteiro(5, voo)
      .rodar();
}

// Works by key, not by id, so each row of that flight still in progress or unsent is marked as
// sent. Cancelled rows and rows already sent keep their state, and the resposta column is not
// written.
void BancoDiario::corrigir_avaliado(const voo::ChaveDiario& chave, const Json& resposta) {
  const Json status = resposta.is_object() ? resposta.value("status", Json()) : Json();
  const Json nota = resposta.is_object() ? resposta.value("nota", Json()) : Json();
  Comando c(db_,
            "UPDATE voos SET situacao = ?, status = ?, nota = ? WHERE url = ? AND voo_id = ? AND "
            "situacao IN (?, ?)");
  c.texto(1, ENVIADO)
      .texto(2, status.is_string() ? status.get<std::string>() : std::string())
      .texto(3, json_texto(nota))
      .texto(4, chave.url)
      .texto(5, chave.voo_id)
      .texto(6, EM_ANDAMENTO)
      .texto(7, NAO_ENVIADO)
      .rodar();
}

// Guards the order of states in the WHERE clause: a sent flight cannot become cancelled, and only
// one in progress can become unsent, so a late call does not undo a final state. Other states are
// written unconditionally.
void BancoDiario::gravar_situacao(long long voo, const char* situacao) {
  const std::string s = situacao;
  if (s == CANCELADO) {
    Comando c(db_, "UPDATE voos SET situacao = ? WHERE id = ? AND situacao <> ?");
    c.texto(1, s).inteiro(2, voo).texto(3, ENVIADO).rodar();
  } else if (s == NAO_ENVIADO) {
    Comando c(db_, "UPDATE voos SET situacao = ? WHERE id = ? AND situacao = ?");
    c.texto(1, s).inteiro(2, voo).texto(3, EM_ANDAMENTO).rodar();
  } else {
    Comando c(db_, "UPDATE voos SET situacao = ? WHERE id = ?");
    c.texto(1, s).inteiro(2, voo).rodar();
  }
}

// Newest first, with the id settling equal start times. Reads no blocks, so its cost does not grow
// with the length of the flights.
std::vector<ResumoVoo> BancoDiario::listar() const {
  Comando c(db_,
            (std::string("SELECT ") + COLUNAS_RESUMO + " FROM voos ORDER BY inicio DESC, id DESC")
                .c_str());
  std::vector<ResumoVoo> v;
  while (c.passo()) v.push_back(ler_resumo(c));
  return v;
}

// Loads one flight whole, unpacking its blocks in order into a single run of readings; nullopt if
// the id has no row.
std::optional<VooDiario> BancoDiario::ler(long long id) const {
  VooDiario v;
  {
    Comando c(db_, (std::string("SELECT ") + COLUNAS_RESUMO +
                    ", info, intervalo, relatorio, relatorio_em, resposta FROM voos WHERE id = ?")
                       .c_str());
    c.inteiro(1, id);
    if (!c.passo()) return std::nullopt;
    v.resumo = ler_resumo(c);
    v.info = c.col_json(18);
    v.intervalo = c.col_real(19);
    v.relatorio = c.col_json(20);
    // NULL reads as 0, so check relatorio to know whether there is a report.
    v.relatorio_em = c.col_real(21);
    v.resposta = c.col_json(22);
  }
  {
    Comando c(db_, "SELECT dados FROM blocos WHERE voo = ? ORDER BY n");
    c.inteiro(1, id);
    // Only a size hint; the readings come from the blocks themselves. A negative count would turn
    // into an enormous size_t, hence the max.
    v.leituras.reserve(static_cast<std::size_t>(std::max(0LL, v.resumo.leituras)));
    while (c.passo()) {
      auto bloco = desempacotar(c.col_blob(0));
      v.leituras.insert(v.leituras.end(), bloco.begin(), bloco.end());
    }
  }
  {
    Comando c(
        db_, "SELECT n, leitura, t, tipo, texto, penalidade FROM eventos WHERE voo = ? ORDER BY n");
    c.inteiro(1, id);
    while (c.passo())
      v.eventos.push_back(
          {c.col_inteiro(0), c.col_inteiro(1),
           rastreio::Evento{c.col_texto(2), c.col_texto(3), c.col_texto(4), c.col_inteiro(5)}});
  }
  return v;
}

}  // namespace darevuze::diario
