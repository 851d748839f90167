#pragma once

// A loopback port that refuses every connection: a socket bound to it that
// never listens. It stays taken until destroyed, unlike a port just released,
// which another test of a parallel run may take at once.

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

#include <stdexcept>
#include <string>

namespace darevuze::teste {

class PortaFechada {
 public:
  PortaFechada() {
#ifdef _WIN32
    WSADATA dados;
    if (::WSAStartup(MAKEWORD(2, 2), &dados) != 0) throw std::runtime_error("WSAStartup failed");
    iniciou_ = true;
#endif
    s_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s_ == INVALIDO) {
      fechar();
      throw std::runtime_error("no socket for the closed port");
    }
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Tamanho tam = sizeof end;
    if (::bind(s_, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 ||
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&end), &tam) != 0) {
      fechar();
      throw std::runtime_error("no loopback port to hold closed");
    }
    porta_ = ntohs(end.sin_port);
  }
  ~PortaFechada() {
    fechar();
  }
  PortaFechada(const PortaFechada&) = delete;
  PortaFechada& operator=(const PortaFechada&) = delete;

  int porta() const {
    return porta_;
  }
  // "127.0.0.1:port", without a scheme.
  std::string endereco() const {
    return "127.0.0.1:" + std::to_string(porta_);
  }
  std::string url() const {
    return "http://" + endereco();
  }

 private:
#ifdef _WIN32
  using Soquete = SOCKET;
  using Tamanho = int;
  static constexpr Soquete INVALIDO = INVALID_SOCKET;
  void fechar() {
    if (s_ != INVALIDO) ::closesocket(s_);
    s_ = INVALIDO;
    if (iniciou_) ::WSACleanup();
    iniciou_ = false;
  }
  bool iniciou_ = false;
#else
  using Soquete = int;
  using Tamanho = socklen_t;
  static constexpr Soquete INVALIDO = -1;
  void fechar() {
    if (s_ != INVALIDO) ::close(s_);
    s_ = INVALIDO;
  }
#endif
  Soquete s_ = INVALIDO;
  int porta_ = 0;
};

}  // namespace darevuze::teste
