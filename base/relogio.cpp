/*
 * Implements a stop flag and the clocks whose waits end on it. The system and accelerated clocks
 * really sleep on the flag's condition variable, so setting it wakes them; the virtual clock never
 * sleeps and moves its two atomic times instead.
 */
#include "base/relogio.h"

#include <chrono>

namespace darevuze {

void Parada::definir() {
  {
    // Changed under the mutex so that a waiter that has just found it false cannot miss the
    // notification.
    std::lock_guard lk(m_);
    definida_ = true;
  }
  cv_.notify_all();
}

bool Parada::definida() const {
  std::lock_guard lk(m_);
  return definida_;
}

bool Parada::esperar(double s) {
  std::unique_lock lk(m_);
  // The predicate absorbs spurious wakeups and skips the sleep when the flag is already set; zero
  // or negative s only reads it.
  if (s > 0) cv_.wait_for(lk, std::chrono::duration<double>(s), [this] { return definida_; });
  return definida_;
}

namespace {
class RelogioSistema final : public Relogio {
 public:
  double agora() const override {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }
  double monotono() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  bool esperar(Parada& parada, double s) const override { return parada.esperar(s); }
};
}  // namespace

const Relogio& relogio_sistema() {
  // Never destroyed: a worker thread left running at exit may still read it.
  static const auto* r = new RelogioSistema;
  return *r;
}

RelogioVirtual::RelogioVirtual(double inicio) : t_(inicio), m_(inicio) {}

double RelogioVirtual::agora() const {
  return t_.load();
}

double RelogioVirtual::monotono() const {
  return m_.load();
}

bool RelogioVirtual::esperar(Parada& parada, double s) const {
  // Runs before the flag is read, so a flag set by the hook ends this wait with both clocks
  // unmoved.
  if (ao_esperar) ao_esperar(s);
  if (parada.definida()) return true;
  if (s > 0) avancar(s);
  return parada.definida();
}

namespace {
void somar(std::atomic<double>& a, double s) {
  double v = a.load();
  // A failed exchange reloads v, so the sum is redone on the new value and no concurrent addition
  // is lost.
  while (!a.compare_exchange_weak(v, v + s)) {
  }
}
}  // namespace

void RelogioVirtual::avancar(double s) const {
  somar(m_, s);
  somar(t_, s);
}

void RelogioVirtual::definir(double t) const {
  t_.store(t);
}

void RelogioVirtual::saltar(double s) const {
  somar(t_, s);
}

RelogioAcelerado::RelogioAcelerado(double escala)
    : escala_(escala), base_(relogio_sistema().agora()), t0_(std::chrono::steady_clock::now()) {}

double RelogioAcelerado::agora() const {
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0_;
  return base_ + d.count() * escala_;
}

double RelogioAcelerado::monotono() const {
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0_;
  return d.count() * escala_;
}

bool RelogioAcelerado::esperar(Parada& parada, double s) const {
  // With escala_ at 60, a 30 s wait sleeps at most half a second, in which both clocks advance 30
  // s.
  return parada.esperar(s / escala_);
}

}  // namespace darevuze
