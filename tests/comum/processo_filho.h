#pragma once

// Crash tests: a child program started with its standard output on a pipe, to be
// killed at a chosen instant. POSIX only (fork, exec, poll), as those tests are.

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace darevuze::teste {

// Starts `programa` with `args`; returns (pid, read end of its stdout), or
// (-1, -1) when no pipe could be made.
inline std::pair<pid_t, int> lancar(const std::string& programa,
                                    const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, -1};
  // Built before the fork: the child only calls what is safe after it.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programa.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execv(programa.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Everything left on `fd` until the writer is gone; closes it.
inline std::string ler_tudo(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

// Reads from `fd` until the first complete line, for at most `limite_ms`; returns
// what was read (empty when nothing came in time).
inline std::string primeira_linha(int fd, int limite_ms) {
  std::string s;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
  while (s.find('\n') == std::string::npos) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        fim - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(resta.count())) <= 0) return {};
    char c;
    if (::read(fd, &c, 1) != 1) return {};
    s.push_back(c);
  }
  return s;
}

}  // namespace darevuze::teste
