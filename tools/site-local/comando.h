#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace darevuze::site_local {

// One prepared statement. Values go in only through bind: input never becomes
// part of the SQL text. Parameters and columns count from 0.
class Comando {
 public:
  Comando(sqlite3* db, std::string_view sql);
  ~Comando();
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;
  Comando(Comando&& o) noexcept;
  Comando& operator=(Comando&&) = delete;

  Comando& ligar(int i, std::int64_t v);
  Comando& ligar(int i, int v) { return ligar(i, static_cast<std::int64_t>(v)); }
  Comando& ligar(int i, double v);
  Comando& ligar(int i, std::string_view v);
  Comando& ligar(int i, const char* v) { return ligar(i, std::string_view(v)); }
  Comando& ligar(int i, const std::string& v) { return ligar(i, std::string_view(v)); }
  Comando& ligar(int i, std::nullopt_t);
  template <class T>
  Comando& ligar(int i, const std::optional<T>& v) {
    return v ? ligar(i, *v) : ligar(i, std::nullopt);
  }

  // Steps once; true while a row is available.
  bool passo();
  // Runs to the end, for statements without rows.
  void executar();
  void reiniciar();

  bool nulo(int c) const;
  std::int64_t inteiro(int c) const;
  double real(int c) const;
  std::string texto(int c) const;
  std::optional<std::int64_t> inteiro_opc(int c) const;
  std::optional<double> real_opc(int c) const;
  std::optional<std::string> texto_opc(int c) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace darevuze::site_local
