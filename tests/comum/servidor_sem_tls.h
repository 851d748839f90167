#pragma once

// A loopback server that answers every connection at once with a few bytes of
// plain text and closes it: an HTTPS client's handshake fails there at once,
// without waiting for a time-out.

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/comum/soquete.h"

namespace darevuze::teste {

class ServidorSemTls {
 public:
  ServidorSemTls() : s_(soquete_em_loopback(porta_)) {
    if (::listen(s_, 8) != 0) {
      fechar_soquete(s_);
      throw std::runtime_error("the plain-text server cannot listen");
    }
    fio_ = std::thread([this] {
      static const char TEXTO[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
      for (;;) {
        Soquete c = ::accept(s_, nullptr, nullptr);
        if (c == SOQUETE_INVALIDO || parando_) {
          fechar_soquete(c);
          return;
        }
        ::send(c, TEXTO, static_cast<int>(sizeof TEXTO - 1), 0);
        fechar_soquete(c);
      }
    });
  }
  ~ServidorSemTls() {
    parando_ = true;
    // Wakes the accept with a connection of our own.
    Soquete c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(static_cast<unsigned short>(porta_));
    ::connect(c, reinterpret_cast<sockaddr*>(&end), sizeof end);
    fechar_soquete(c);
    if (fio_.joinable()) fio_.join();
    fechar_soquete(s_);
  }
  ServidorSemTls(const ServidorSemTls&) = delete;
  ServidorSemTls& operator=(const ServidorSemTls&) = delete;

  std::string url_https() const { return "https://127.0.0.1:" + std::to_string(porta_); }

 private:
  Rede rede_;
  int porta_ = 0;
  Soquete s_;
  std::atomic<bool> parando_{false};
  std::thread fio_;
};

}  // namespace darevuze::teste
