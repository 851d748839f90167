// darevuze-site-local: the airline site on this machine, for the demo and for
// integration tests.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/site-local/servidor_local.h"

namespace fs = std::filesystem;
using darevuze::site_local::OpcoesServidor;
using darevuze::site_local::ServidorLocal;

namespace {

// The type the language lets a signal handler write; the loop in main polls it.
volatile std::sig_atomic_t g_parar = 0;
// Atomic because the thread that watches standard input sets it while main reads it.
std::atomic<bool> g_entrada_fechada{false};

// Only raises the flag. Stopping the server joins a thread, which a signal handler must not do, so
// main does that once it sees the flag.
extern "C" void ao_sinal(int) {
  g_parar = 1;
}

constexpr const char* AJUDA =
    "Uso: darevuze-site-local [opções]\n"
    "  --porta N              porta em 127.0.0.1 (padrão 8765; 0 escolhe uma livre)\n"
    "  --banco ARQUIVO        banco SQLite (padrão: darevuze-site-local.sqlite3 na pasta\n"
    "                         temporária); um arquivo novo é criado com dados de exemplo\n"
    "  --arquivo-porta ARQ    grava o número da porta em ARQ quando já está ouvindo\n"
    "  --piloto CODIGO:SENHA  cria o piloto ou troca a senha dele (pode repetir; a senha\n"
    "                         fica à vista de todos no ps: prefira --pilotos-de)\n"
    "  --pilotos-de ARQUIVO   o mesmo, uma linha CODIGO:SENHA por piloto, de ARQUIVO (que\n"
    "                         só o usuário pode ler) ou, com -, da entrada padrão\n"
    "  --sair-com-entrada     encerra quando a entrada padrão fecha\n"
    "  --ajuda                mostra esta ajuda\n";

// Status 2 marks wrong usage, against 1 for a failure while running. std::exit does not destroy
// the locals of main, so this is for use before the server has started.
[[noreturn]] void erro_uso(const std::string& msg) {
  std::cerr << "darevuze-site-local: " << msg << "\n" << AJUDA;
  std::exit(2);
}

void acrescentar_piloto(std::vector<std::pair<std::string, std::string>>& pilotos,
                        const std::string& v, const char* de) {
  // The first colon separates, so a password may contain more of them: "ZIV003:a:b" gives the
  // password "a:b". An empty password passes here and is refused later by definir_piloto for its
  // length.
  auto dois_pontos = v.find(':');
  if (dois_pontos == std::string::npos || dois_pontos == 0)
    erro_uso(std::string(de) + " espera CODIGO:SENHA");
  pilotos.emplace_back(v.substr(0, dois_pontos), v.substr(dois_pontos + 1));
}

// Passwords kept out of the command line: a file that only the user can read,
// or standard input.
void ler_pilotos(std::vector<std::pair<std::string, std::string>>& pilotos,
                 const std::string& arquivo) {
  std::ifstream f;
  if (arquivo != "-") {
    std::error_code ec;
    const auto perm = fs::status(arquivo, ec).permissions();
    if (ec) erro_uso("--pilotos-de: não consegui ler " + arquivo);
#ifndef _WIN32
    // A single bit for group or others is enough to refuse: mode 600 passes and 640 does not. The
    // check comes before the file is opened, so no password is read from a refused file.
    if ((perm & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
      erro_uso("--pilotos-de: " + arquivo + " pode ser lido por outros usuários (use chmod 600)");
#else
    (void)perm;  // the profile folder's permissions keep it the user's
#endif
    f.open(arquivo, std::ios::binary);
    if (!f) erro_uso("--pilotos-de: não consegui ler " + arquivo);
  }
  std::istream& in = arquivo == "-" ? std::cin : f;
  std::string linha;
  while (std::getline(in, linha)) {
    // A file with Windows line ends would otherwise leave a carriage return at the end of the
    // password.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    // Blank lines are skipped. Other lines are not trimmed, so spaces in a password survive.
    if (!linha.empty()) acrescentar_piloto(pilotos, linha, "--pilotos-de");
  }
}

int ler_porta(const std::string& s) {
  // At most five digits and nothing else means stoi can neither throw nor overflow: the largest
  // value is 99999, which the next check refuses. A sign is refused here, while 0 passes and asks
  // for a free port.
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
    erro_uso("porta inválida: " + s);
  int p = std::stoi(s);
  if (p > 65535) erro_uso("porta inválida: " + s);
  return p;
}

// Whole file at once through a sibling and a rename, so a reader never sees it
// half written.
void gravar_porta(const fs::path& arquivo, int porta) {
  fs::path tmp = arquivo;
  tmp += ".tmp";
  {
    // The inner block closes the file before the rename, so its content is written out by the time
    // the final name appears.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << porta << "\n";
    if (!f) throw std::runtime_error("não consegui gravar " + tmp.string());
  }
  fs::rename(tmp, arquivo);
}

}  // namespace

int main(int argc, char** argv) {
  int porta = 8765;
  fs::path banco = fs::temp_directory_path() / "darevuze-site-local.sqlite3";
  fs::path arquivo_porta;
  std::vector<std::pair<std::string, std::string>> pilotos;
  bool sair_com_entrada = false;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the loop does not read it again as an option. The value is
    // taken whatever it looks like: after --banco, even "--ajuda" is a file name.
    auto valor = [&]() -> const std::string& {
      if (i + 1 >= args.size()) erro_uso(a + " precisa de um valor");
      return args[++i];
    };
    if (a == "--porta") {
      porta = ler_porta(valor());
    } else if (a == "--banco") {
      banco = fs::path(valor());
    } else if (a == "--arquivo-porta") {
      arquivo_porta = fs::path(valor());
    } else if (a == "--piloto") {
      acrescentar_piloto(pilotos, valor(), "--piloto");
    } else if (a == "--pilotos-de") {
      ler_pilotos(pilotos, valor());
    } else if (a == "--sair-com-entrada") {
      sair_com_entrada = true;
    } else if (a == "--ajuda" || a == "--help" || a == "-h") {
      std::cout << AJUDA;
      return 0;
    } else {
      erro_uso("opção desconhecida: " + a);
    }
  }

  try {
    OpcoesServidor opcoes;
    opcoes.banco = banco;
    ServidorLocal servidor(opcoes);
    // Accounts given on the command line first: their demo password is void.
    std::vector<std::string> dados;
    for (const auto& [codigo, senha] : pilotos) {
      try {
        // Runs before iniciar, so no request can arrive while a demo password is still valid. If a
        // code is repeated, the last password wins, because the later call updates the same pilot.
        servidor.companhia().definir_piloto(codigo, senha);
      } catch (const std::invalid_argument& e) {
        erro_uso(std::string("--piloto: ") + e.what());
      }
      std::string c = codigo;
      // Upper case as in the database, so that "ziv001" on the command line still matches ZIV001
      // in the search below.
      for (auto& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      dados.push_back(c);
    }
    const auto& novas = servidor.companhia().senhas_novas();
    if (!novas.empty()) {
      std::cout << "Banco novo: " << banco.string() << "\n"
                << "Contas de demonstração (as senhas aparecem só agora):\n";
      // Accounts that were just given a password are left out, because the generated one no longer
      // works for them.
      for (const auto& [codigo, senha] : novas)
        if (std::find(dados.begin(), dados.end(), codigo) == dados.end())
          std::cout << "  " << codigo << "  senha " << senha << "\n";
    } else {
      std::cout << "Banco: " << banco.string() << "\n"
                << "Contas de demonstração ZIV001 e ZIV002; para outra senha use --pilotos-de "
                   "ARQUIVO.\n";
    }
    for (const auto& c : dados) std::cout << "Piloto " << c << " pronto com a senha dada.\n";

    // Returns the port really in use, which differs from the argument when that is 0. A port that
    // cannot be opened throws and ends the program with status 1.
    const int p = servidor.iniciar(porta);
    std::signal(SIGINT, ao_sinal);
    std::signal(SIGTERM, ao_sinal);
    // Written only now that the server is listening, so a program waiting for the file can connect
    // as soon as it appears.
    if (!arquivo_porta.empty()) gravar_porta(arquivo_porta, p);
    std::cout << "darevuze-site-local ouvindo em " << servidor.url() << std::endl;

    if (sair_com_entrada) {
      // Detached because getline may block for as long as the input stays open, and joining it
      // would hold up the exit. The thread touches only globals and std::cin, not the locals of
      // main.
      std::thread([] {
        std::string linha;
        while (std::getline(std::cin, linha)) {
        }
        g_entrada_fechada = true;
      }).detach();
    }
    // Polled because a signal handler cannot wake a condition variable; a stop is noticed within
    // about 100 ms.
    while (!g_parar && !g_entrada_fechada)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    servidor.parar();
    std::cout << "darevuze-site-local encerrado." << std::endl;
  } catch (const std::exception& e) {
    // By now servidor has been destroyed, and its destructor has stopped the listening thread if
    // it was running, for example when gravar_porta throws.
    std::cerr << "darevuze-site-local: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
