#pragma once

// Shared by the test programs and benchmarks: an HTTP server on 127.0.0.1.

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace darevuze::teste {

// Serves `srv` (routes already set) on a free loopback port until destroyed.
class ServidorLoopback {
 public:
  explicit ServidorLoopback(httplib::Server& srv) : srv_(srv) {
    porta_ = srv_.bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) throw std::runtime_error("no loopback port for the test server");
    // The socket listens once bound, so requests queue before the loop starts.
    fio_ = std::thread([this] { srv_.listen_after_bind(); });
    // stop() before the loop runs is ignored by httplib, which would then accept
    // forever: wait until it runs (bounded, the loop starts at once).
    for (int i = 0; i < 5000 && !srv_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ServidorLoopback() { parar(); }
  ServidorLoopback(const ServidorLoopback&) = delete;
  ServidorLoopback& operator=(const ServidorLoopback&) = delete;

  void parar() {
    srv_.stop();
    if (fio_.joinable()) fio_.join();
  }

  int porta() const { return porta_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(porta_); }

 private:
  httplib::Server& srv_;
  int porta_ = -1;
  std::thread fio_;
};

}  // namespace darevuze::teste
