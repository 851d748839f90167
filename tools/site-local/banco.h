#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "tools/site-local/comando.h"

struct sqlite3;

namespace darevuze::site_local {

// The server's SQLite file. Not thread-safe: the owner serialises access.
class Banco {
 public:
  explicit Banco(const std::filesystem::path& arquivo);
  ~Banco();
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  Comando preparar(std::string_view sql);
  // Fixed SQL only (schema, transactions): never text that came from a request.
  void executar_fixo(const char* sql);
  std::int64_t ultimo_id() const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace darevuze::site_local
