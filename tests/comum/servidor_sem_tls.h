#pragma once

// A loopback server that answers every connection at once with a few bytes of
// plain text and closes it: an HTTPS client's handshake fails there at once,
// without waiting for a time-out.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace darevuze::teste {

class ServidorSemTls {
 public:
  ServidorSemTls() {
#ifdef _WIN32
    WSADATA dados;
    if (::WSAStartup(MAKEWORD(2, 2), &dados) != 0) throw std::runtime_error("WSAStartup failed");
    iniciou_ = true;
#endif
    s_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Tamanho tam = sizeof end;
    if (s_ == INVALIDO || ::bind(s_, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 ||
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&end), &tam) != 0 || ::listen(s_, 8) != 0) {
      fechar(s_);
      encerrar();
      throw std::runtime_error("no loopback port for the plain-text server");
    }
    porta_ = ntohs(end.sin_port);
    fio_ = std::thread([this] {
      static const char TEXTO[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
      for (;;) {
        Soquete c = ::accept(s_, nullptr, nullptr);
        if (c == INVALIDO || parando_) {
          fechar(c);
          return;
        }
        ::send(c, TEXTO, static_cast<int>(sizeof TEXTO - 1), 0);
        fechar(c);
      }
    });
  }
  ~ServidorSemTls() {
    parando_ = true;
    // Wakes the accept: a connection of our own, then the socket closed.
    {
      Soquete c = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in end{};
      end.sin_family = AF_INET;
      end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      end.sin_port = htons(static_cast<unsigned short>(porta_));
      ::connect(c, reinterpret_cast<sockaddr*>(&end), sizeof end);
      fechar(c);
    }
    if (fio_.joinable()) fio_.join();
    fechar(s_);
    encerrar();
  }
  ServidorSemTls(const ServidorSemTls&) = delete;
  ServidorSemTls& operator=(const ServidorSemTls&) = delete;

  std::string url_https() const {
    return "https://127.0.0.1:" + std::to_string(porta_);
  }

 private:
#ifdef _WIN32
  using Soquete = SOCKET;
  using Tamanho = int;
  static constexpr Soquete INVALIDO = INVALID_SOCKET;
  static void fechar(Soquete& s) {
    if (s != INVALIDO) ::closesocket(s);
    s = INVALIDO;
  }
  void encerrar() {
    if (iniciou_) ::WSACleanup();
    iniciou_ = false;
  }
  bool iniciou_ = false;
#else
  using Soquete = int;
  using Tamanho = socklen_t;
  static constexpr Soquete INVALIDO = -1;
  static void fechar(Soquete& s) {
    if (s != INVALIDO) ::close(s);
    s = INVALIDO;
  }
  void encerrar() {}
#endif
  Soquete s_ = INVALIDO;
  int porta_ = 0;
  std::atomic<bool> parando_{false};
  std::thread fio_;
};

}  // namespace darevuze::teste
