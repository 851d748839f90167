#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace darevuze {

// Stop flag: set once from any thread; wakes every timed wait at once.
class Parada {
 public:
  void definir();
  bool definida() const;
  // Real wait of at most s seconds; true when the flag is set.
  bool esperar(double s);

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool definida_ = false;
};

// Every reading of the clock and every wait goes through a Relogio, so that
// tests run whole flights in virtual time. Any thread.
class Relogio {
 public:
  virtual ~Relogio() = default;
  // Wall clock: UTC seconds since the epoch, with fraction. For timestamps only:
  // it steps when the system time is synchronised or changed by hand.
  virtual double agora() const = 0;
  // Seconds on a clock that never steps, from an arbitrary origin. For
  // intervals, schedules and pacing.
  virtual double monotono() const = 0;
  // Waits at most s seconds, returning at once when `parada` is set; true when set.
  virtual bool esperar(Parada& parada, double s) const = 0;
};

const Relogio& relogio_sistema();

// Virtual time: a wait moves both clocks forward by the time waited, at once.
// The monotonic clock starts at `inicio` too.
class RelogioVirtual : public Relogio {
 public:
  explicit RelogioVirtual(double inicio = 1735732800.0);  // 2025-01-01 12:00:00 UTC
  double agora() const override;
  double monotono() const override;
  bool esperar(Parada& parada, double s) const override;
  // Time passes: both clocks move.
  void avancar(double s) const;
  // The wall clock is set or stepped, as a time sync would; monotonic time
  // keeps its course.
  void definir(double t) const;
  void saltar(double s) const;
  // Called (on the waiting thread) before each wait with its length; tests use it
  // to set a stop flag at a chosen wait.
  std::function<void(double)> ao_esperar;

 private:
  mutable std::atomic<double> t_;
  mutable std::atomic<double> m_;
};

// Real time sped up `escala` times: waits are real waits on the stop flag,
// shortened. For runs that need real threads interleaving (crash test, benchmark).
class RelogioAcelerado final : public Relogio {
 public:
  explicit RelogioAcelerado(double escala);
  double agora() const override;
  double monotono() const override;
  bool esperar(Parada& parada, double s) const override;

 private:
  double escala_;
  double base_;
  std::chrono::steady_clock::time_point t0_;
};

}  // namespace darevuze
