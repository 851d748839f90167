// The test servers of the TLS table for the Windows pass, on the Linux side of
// wine (wine's programs reach its 127.0.0.1): built for this machine, run by
// tls_wine.sh around the Windows test program.
//   servidor_tls_nativo <folder>
// Writes <folder>/tls.json ({"ca": PEM, "portas": {server: port}}) once every
// server listens, and one line "server<TAB>Authorization" per request to
// <folder>/pedidos.txt. Serves until it is ended.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/comum/servidor_tls.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: servidor_tls_nativo <pasta>\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path pasta = argv[1];
  std::mutex m;
  std::ofstream log(pasta / "pedidos.txt", std::ios::app);
  const auto certs = darevuze::teste::certificados_teste();
  const darevuze::teste::ServidoresTls srv(certs, [&](const auto& r) {
    std::lock_guard l(m);
    log << r.servidor << '\t' << r.autorizacao << '\n' << std::flush;
  });
  nlohmann::json info = {{"ca", certs.ca.pem()}, {"portas", nlohmann::json::object()}};
  for (const auto& n : srv.nomes()) info["portas"][n] = srv.porta(n);
  std::ofstream(pasta / "tls.json.tmp") << info.dump();
  fs::rename(pasta / "tls.json.tmp", pasta / "tls.json");
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
