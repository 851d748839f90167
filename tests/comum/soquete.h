#pragma once

// What the loopback socket helpers of the tests share: the platform's socket
// headers and types, the network started on Windows, a socket closed.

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

namespace darevuze::teste {

#ifdef _WIN32
using Soquete = SOCKET;
using TamanhoEndereco = int;
inline constexpr Soquete SOQUETE_INVALIDO = INVALID_SOCKET;
inline void fechar_soquete(Soquete& s) {
  if (s != SOQUETE_INVALIDO) ::closesocket(s);
  s = SOQUETE_INVALIDO;
}
#else
using Soquete = int;
using TamanhoEndereco = socklen_t;
inline constexpr Soquete SOQUETE_INVALIDO = -1;
inline void fechar_soquete(Soquete& s) {
  if (s != SOQUETE_INVALIDO) ::close(s);
  s = SOQUETE_INVALIDO;
}
#endif

// Winsock started for the owner's lifetime (nothing to do elsewhere).
class Rede {
 public:
  Rede() {
#ifdef _WIN32
    WSADATA dados;
    if (::WSAStartup(MAKEWORD(2, 2), &dados) != 0) throw std::runtime_error("WSAStartup failed");
#endif
  }
  ~Rede() {
#ifdef _WIN32
    ::WSACleanup();
#endif
  }
  Rede(const Rede&) = delete;
  Rede& operator=(const Rede&) = delete;
};

// A TCP socket bound to a free loopback port; its port in `porta`.
inline Soquete soquete_em_loopback(int& porta) {
  Soquete s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  TamanhoEndereco tam = sizeof end;
  if (s == SOQUETE_INVALIDO || ::bind(s, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&end), &tam) != 0) {
    fechar_soquete(s);
    throw std::runtime_error("no loopback port for the test");
  }
  porta = ntohs(end.sin_port);
  return s;
}

}  // namespace darevuze::teste
