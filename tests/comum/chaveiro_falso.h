#pragma once

// An in-memory credential store whose answers the test decides: through the
// event loop (after a delay, if asked), failing, or not at all until the test
// lets the held jobs through, as a hung store that comes back would.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "site/chaveiro.h"

namespace darevuze::teste {

class ChaveiroFalso final : public site::Chaveiro {
 public:
  enum class Modo { responde, falha, trava };
  Modo modo = Modo::responde;
  int atraso_ms = 0;
  // What the store holds.
  std::optional<std::string> entrada;
  std::vector<std::string> chamadas;  // "ler", "gravar", "apagar"

  void ler(Pronto p) override {
    pedir(
        "ler",
        [this] {
          return entrada ? Resposta{Estado::ok, *entrada} : Resposta{Estado::ausente, {}};
        },
        std::move(p));
  }
  void gravar(std::string v, Pronto p) override {
    pedir(
        "gravar",
        [this, v] {
          entrada = v;
          return Resposta{Estado::ok, {}};
        },
        std::move(p));
  }
  void apagar(Pronto p) override {
    pedir(
        "apagar",
        [this] {
          const bool havia = entrada.has_value();
          entrada.reset();
          return Resposta{havia ? Estado::ok : Estado::ausente, {}};
        },
        std::move(p));
  }

  // The held jobs take effect and answer, oldest first.
  void soltar() {
    auto presos = std::move(presos_);
    presos_.clear();
    for (auto& f : presos) f();
  }
  std::size_t presos() const { return presos_.size(); }

 private:
  void pedir(const char* nome, std::function<Resposta()> efeito, Pronto p) {
    chamadas.push_back(nome);
    switch (modo) {
      case Modo::trava:
        presos_.push_back([efeito, p] { p(efeito()); });
        return;
      case Modo::falha:
        QTimer::singleShot(atraso_ms, &contexto_, [p] { p(Resposta{Estado::falha, {}}); });
        return;
      case Modo::responde:
        QTimer::singleShot(atraso_ms, &contexto_, [efeito, p] { p(efeito()); });
        return;
    }
  }

  QObject contexto_;  // pending answers end with the store
  std::deque<std::function<void()>> presos_;
};

}  // namespace darevuze::teste
