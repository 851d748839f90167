#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/relogio.h"
#include "site/chaveiro.h"

namespace darevuze::site {

// The stored key: one entry of the platform's credential store or, while the
// store fails or does not answer, the user-only key file. A key that reaches the
// store leaves the file; when both hold a record anyway, the later one wins.
//
// Nothing here waits: every call returns at once and the store's answers arrive
// through the window's event loop, so the window changes its state in one step
// and a hung store freezes nothing. A job without an answer after `espera_ms`
// counts as failed; while it stays unanswered the store counts as hung and the
// file is used at once. A sign-out is written into the key file before the store
// is asked, and the store's deletion is retried (every `repetir_ms`, when a late
// answer shows the store alive again, and at the next start) until it is
// confirmed, so the key never comes back. The key is never logged.
//
// Window thread only; needs a running event loop.
class Cofre {
 public:
  Cofre(std::shared_ptr<Chaveiro> chaveiro, std::filesystem::path arquivo,
        const Relogio& relogio = relogio_sistema(), int espera_ms = 5000, int repetir_ms = 60000);
  ~Cofre();
  Cofre(const Cofre&) = delete;
  Cofre& operator=(const Cofre&) = delete;

  // Looks the stored key up. `ao_achar` runs when the lookup ends (the store
  // answered or timed out) with the key or nullopt and, after a time-out, once more
  // if the store's late answer brings another key. It never runs after definir():
  // the window's own change is newer.
  void procurar(std::function<void(std::optional<std::string>)> ao_achar);

  // The window's key from now on: stored when present, deleted when absent.
  // Setting what is already set does nothing.
  void definir(std::optional<std::string> chave);

  // True once the store has confirmed the last change (or the lookup found the
  // store and the file agreeing): nothing is waiting to be retried.
  bool em_dia() const;

  // Runs with a Portuguese message when the key can be kept neither in the store
  // nor in the file, or a sign-out can be neither confirmed nor written down.
  std::function<void(const std::string&)> ao_erro;
  // Runs once, with a Portuguese line for the log, the first time the key goes
  // to the key file because the store did not take it.
  std::function<void(const std::string&)> ao_aviso;

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
};

}  // namespace darevuze::site
