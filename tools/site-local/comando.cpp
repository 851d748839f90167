/*
 * Carries one SQLite statement from compiling to finalizing. Callers chain ligar, which returns
 * the same object, then either call passo and read the current row or let executar run it out.
 * Column values belong to the row last stepped to, so they are read before the next passo. Errors
 * in preparing, binding and stepping become exceptions through falhar.
 */
#include "tools/site-local/comando.h"

#include <sqlite3.h>

#include <stdexcept>

namespace darevuze::site_local {

namespace {

[[noreturn]] void falhar(sqlite3* db, const char* onde) {
  throw std::runtime_error(std::string("SQLite (") + onde + "): " + sqlite3_errmsg(db));
}

}  // namespace

Comando::Comando(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK)
    falhar(db, "prepare");
}

Comando::~Comando() {
  sqlite3_finalize(st_);
}

Comando::Comando(Comando&& o) noexcept : db_(o.db_), st_(o.st_) {
  // Leaves the source with a null statement, which sqlite3_finalize ignores, so the statement is
  // finalized once only.
  o.st_ = nullptr;
}

Comando& Comando::ligar(int i, std::int64_t v) {
  // SQLite numbers parameters from 1, hence i + 1 here and in the other overloads.
  if (sqlite3_bind_int64(st_, i + 1, v) != SQLITE_OK) falhar(db_, "bind");
  return *this;
}

Comando& Comando::ligar(int i, double v) {
  if (sqlite3_bind_double(st_, i + 1, v) != SQLITE_OK) falhar(db_, "bind");
  return *this;
}

Comando& Comando::ligar(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
  // bound.
  if (sqlite3_bind_text(st_, i + 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    falhar(db_, "bind");
  return *this;
}

Comando& Comando::ligar(int i, std::nullopt_t) {
  if (sqlite3_bind_null(st_, i + 1) != SQLITE_OK) falhar(db_, "bind");
  return *this;
}

bool Comando::passo() {
  int r = sqlite3_step(st_);
  if (r == SQLITE_ROW) return true;
  if (r == SQLITE_DONE) return false;
  falhar(db_, "step");
}

void Comando::executar() {
  while (passo()) {
  }
}

void Comando::reiniciar() {
  // Resetting alone would keep the old bindings; clearing them makes a parameter left unbound
  // NULL.
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

bool Comando::nulo(int c) const {
  return sqlite3_column_type(st_, c) == SQLITE_NULL;
}

std::int64_t Comando::inteiro(int c) const {
  return sqlite3_column_int64(st_, c);
}

double Comando::real(int c) const {
  return sqlite3_column_double(st_, c);
}

std::string Comando::texto(int c) const {
  // The text call comes first because it may convert the value; sqlite3_column_bytes then gives
  // the length of that converted text.
  const unsigned char* p = sqlite3_column_text(st_, c);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(st_, c)));
}

std::optional<std::int64_t> Comando::inteiro_opc(int c) const {
  if (nulo(c)) return std::nullopt;
  return inteiro(c);
}

std::optional<double> Comando::real_opc(int c) const {
  if (nulo(c)) return std::nullopt;
  return real(c);
}

std::optional<std::string> Comando::texto_opc(int c) const {
  if (nulo(c)) return std::nullopt;
  return texto(c);
}

}  // namespace darevuze::site_local
