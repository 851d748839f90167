#include "base/relogio.h"

#include <chrono>

namespace darevuze {

void Parada::definir() {
  {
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
  if (s > 0)
    cv_.wait_for(lk, std::chrono::duration<double>(s), [this] { return definida_; });
  return definida_;
}

namespace {
class RelogioSistema final : public Relogio {
 public:
  double agora() const override {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }
  bool esperar(Parada& parada, double s) const override { return parada.esperar(s); }
};
}  // namespace

const Relogio& relogio_sistema() {
  // Never destroyed: a worker thread left running at exit may still read it.
  static const auto* r = new RelogioSistema;
  return *r;
}

RelogioVirtual::RelogioVirtual(double inicio) : t_(inicio) {}

double RelogioVirtual::agora() const { return t_.load(); }

bool RelogioVirtual::esperar(Parada& parada, double s) const {
  if (ao_esperar) ao_esperar(s);
  if (parada.definida()) return true;
  if (s > 0) avancar(s);
  return parada.definida();
}

void RelogioVirtual::avancar(double s) const {
  double v = t_.load();
  while (!t_.compare_exchange_weak(v, v + s)) {
  }
}

void RelogioVirtual::definir(double t) const { t_.store(t); }

RelogioAcelerado::RelogioAcelerado(double escala)
    : escala_(escala), base_(relogio_sistema().agora()), t0_(std::chrono::steady_clock::now()) {}

double RelogioAcelerado::agora() const {
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0_;
  return base_ + d.count() * escala_;
}

bool RelogioAcelerado::esperar(Parada& parada, double s) const { return parada.esperar(s / escala_); }

}  // namespace darevuze
