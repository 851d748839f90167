#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"

namespace darevuze::voo {

// Unbounded thread-safe FIFO. Any thread puts; the reader takes without waiting.
template <typename T>
class Fila {
 public:
  void por(T item) {
    {
      std::lock_guard lk(m_);
      itens_.push_back(std::move(item));
    }
    if (aviso_) aviso_();
  }

  // Called on the putting thread after each item, so that a reader that sleeps
  // while nothing comes is woken. Set once, before any item is put.
  void ao_por(std::function<void()> aviso) { aviso_ = std::move(aviso); }

  std::optional<T> tirar() {
    std::lock_guard lk(m_);
    if (itens_.empty()) return std::nullopt;
    T item = std::move(itens_.front());
    itens_.pop_front();
    return item;
  }

  bool vazia() const {
    std::lock_guard lk(m_);
    return itens_.empty();
  }

 private:
  mutable std::mutex m_;
  std::deque<T> itens_;
  std::function<void()> aviso_;
};

// Worker message: ("log", text) | ("sim", true / false / "vazio" / {"instalacao":
// text}) | ("estado", null) | ("pouso", touchdown rate). {"instalacao": text}: the
// connect failed because the simulator's interface is missing here; the text
// says what and where.
struct Mensagem {
  std::string tipo;
  Json carga;
};

using FilaMensagens = Fila<Mensagem>;

}  // namespace darevuze::voo
