/*
 * Opens an SQLite file, creating it when absent, and turns failures into exceptions. The
 * connection lasts as long as the object, and prepared commands use that same connection.
 */
#include "tools/site-local/banco.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace darevuze::site_local {

Banco::Banco(const std::filesystem::path& arquivo) {
  const auto u8 = arquivo.u8string();
  const std::string nome(u8.begin(), u8.end());
  if (sqlite3_open_v2(nome.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "sem memória";
    // A failed open can still leave a handle, and the destructor does not run when the constructor
    // throws.
    sqlite3_close(db_);
    throw std::runtime_error("não consegui abrir o banco " + nome + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  executar_fixo("PRAGMA foreign_keys = ON");
  executar_fixo("PRAGMA journal_mode = WAL");
}

Banco::~Banco() {
  sqlite3_close(db_);
}

Comando Banco::preparar(std::string_view sql) {
  return Comando(db_, sql);
}

void Banco::executar_fixo(const char* sql) {
  char* erro = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
    std::string msg = erro ? erro : "erro desconhecido";
    // SQLite allocated this text, so it is freed once copied.
    sqlite3_free(erro);
    throw std::runtime_error("SQLite: " + msg);
  }
}

std::int64_t Banco::ultimo_id() const {
  return sqlite3_last_insert_rowid(db_);
}

}  // namespace darevuze::site_local
