// The real darevuze-site-local program: started on a free port, found through
// its port file, signed in with the account given on its command line, and
// stopped by closing its standard input.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "site/mensagens.h"
#include "site/site.h"
#include "tools/site-local/cripto.h"

#ifdef _WIN32
#define fechar_processo _pclose
#else
#define fechar_processo pclose
#endif

namespace fs = std::filesystem;

namespace {

// The program's text output; Windows ends its lines with "\r\n".
std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string t = s.str();
  std::erase(t, '\r');
  return t;
}

std::string entre_aspas(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

// The command through the system's shell, its standard input ours to write.
FILE* abrir_processo(const std::string& cmd) {
#ifdef _WIN32
  // cmd.exe /c drops the first and the last quote of a line that starts with
  // one: a pair around the whole line keeps the program's quotes.
  return _popen(("\"" + cmd + "\"").c_str(), "w");
#else
  return popen(cmd.c_str(), "w");
#endif
}

class Executavel : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = fs::temp_directory_path() /
            ("darevuze-sitelocal-exe-" + darevuze::site_local::aleatorio_hex(8));
    fs::create_directories(pasta);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  fs::path pasta;
};

TEST_F(Executavel, SobeNumaPortaLivreAtendeEEncerraQuandoAEntradaFecha) {
  struct Caso {
    std::string codigo, senha;
    bool mostra_demo_ziv001;  // a demo account reset by the options shows no password
    bool de_arquivo;          // the password in a user-only file, not on the command line
  };
  for (const auto& c : std::vector<Caso>{{"ZIV077", "senha-do-exe-77", true, false},
                                         {"ZIV001", "voar-1234abcd", false, false},
                                         {"ZIV001", "voar-5678cdef", false, true}}) {
    SCOPED_TRACE(c.codigo + (c.de_arquivo ? " de arquivo" : ""));
    const fs::path dir = pasta / (c.codigo + (c.de_arquivo ? "-arquivo" : ""));
    fs::create_directories(dir);
    const fs::path porta_arq = dir / "porta";
    std::string piloto = " --piloto " + c.codigo + ":" + c.senha;
    if (c.de_arquivo) {
      std::ofstream(dir / "piloto") << c.codigo << ":" << c.senha << "\n";
      fs::permissions(dir / "piloto", fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace);
      piloto = " --pilotos-de " + entre_aspas(dir / "piloto");
    }
    const std::string cmd = entre_aspas(DAREVUZE_SITE_LOCAL_EXE) + " --porta 0 --arquivo-porta " +
                            entre_aspas(porta_arq) + " --banco " + entre_aspas(dir / "site.db") +
                            piloto + " --sair-com-entrada > " + entre_aspas(dir / "saida.txt") +
                            " 2> " + entre_aspas(dir / "log.txt");
    FILE* entrada = abrir_processo(cmd);
    ASSERT_NE(entrada, nullptr);

    // The port file appears whole once the server listens.
    for (int i = 0; i < 300 && !fs::exists(porta_arq); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(porta_arq)) {
      fechar_processo(entrada);
      FAIL() << ler(dir / "log.txt");
    }
    const std::string porta = std::to_string(std::stoi(ler(porta_arq)));
    const std::string url = "http://127.0.0.1:" + porta;

    try {
      const darevuze::site::Site s(
          url, darevuze::site::entrar(darevuze::site::Site(url), c.codigo, c.senha));
      EXPECT_EQ(darevuze::site::perfil(s).piloto.codigo, c.codigo);
      EXPECT_FALSE(darevuze::site::voos_dia(s).empty());
    } catch (const darevuze::site::ErroSite& e) {
      ADD_FAILURE() << e.what();
    }

    EXPECT_EQ(fechar_processo(entrada), 0);

    const std::string saida = ler(dir / "saida.txt");
    EXPECT_NE(saida.find("darevuze-site-local ouvindo em " + url + "\n"), std::string::npos)
        << saida;
    // A new database shows the demo accounts' passwords once.
    EXPECT_NE(saida.find("ZIV002  senha voar-"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("ZIV001  senha voar-") != std::string::npos, c.mostra_demo_ziv001)
        << saida;
    EXPECT_EQ(saida.find(c.senha), std::string::npos);
    const std::string log = ler(dir / "log.txt");
    EXPECT_NE(log.find("POST /api/acars-entrar 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /api/acars/eu 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(c.senha), std::string::npos);
  }
}

TEST_F(Executavel, OpcoesRuinsTerminamComErroSemSubir) {
  for (const std::string opcoes :
       {"--porta abc", "--porta 70000", "--piloto semdoispontos", "--piloto Z1:senha-boa-1",
        "--opcao-que-nao-existe", "--banco"}) {
    SCOPED_TRACE(opcoes);
    const std::string cmd = entre_aspas(DAREVUZE_SITE_LOCAL_EXE) + " " + opcoes + " --banco " +
                            entre_aspas(pasta / "ruim.db") + " --porta 0 > " +
                            entre_aspas(pasta / "s.txt") + " 2> " + entre_aspas(pasta / "e.txt");
    // Options after the bad one would start a server; the program must stop first.
    FILE* entrada = abrir_processo(cmd + " --sair-com-entrada");
    ASSERT_NE(entrada, nullptr);
    EXPECT_NE(fechar_processo(entrada), 0);
    EXPECT_NE(ler(pasta / "e.txt").find("darevuze-site-local:"), std::string::npos);
    EXPECT_EQ(ler(pasta / "s.txt").find("ouvindo em"), std::string::npos);
  }
}

#ifndef _WIN32
// A password file that other users can read is refused, and so is none at all.
TEST_F(Executavel, ArquivoDeSenhasAbertoAOutrosERecusado) {
  std::ofstream(pasta / "aberto") << "ZIV001:voar-1234abcd\n";
  fs::permissions(pasta / "aberto", fs::perms(0644), fs::perm_options::replace);
  for (const auto& [arquivo, motivo] : std::vector<std::pair<fs::path, std::string>>{
           {pasta / "aberto", "pode ser lido por outros usuários (use chmod 600)"},
           {pasta / "nenhum", "não consegui ler"}}) {
    SCOPED_TRACE(arquivo.string());
    const std::string cmd = entre_aspas(DAREVUZE_SITE_LOCAL_EXE) + " --pilotos-de " +
                            entre_aspas(arquivo) + " --banco " + entre_aspas(pasta / "r.db") +
                            " --porta 0 --sair-com-entrada > " + entre_aspas(pasta / "s.txt") +
                            " 2> " + entre_aspas(pasta / "e.txt");
    FILE* entrada = abrir_processo(cmd);
    ASSERT_NE(entrada, nullptr);
    EXPECT_NE(fechar_processo(entrada), 0);
    EXPECT_NE(ler(pasta / "e.txt").find(motivo), std::string::npos) << ler(pasta / "e.txt");
    EXPECT_EQ(ler(pasta / "s.txt").find("ouvindo em"), std::string::npos);
  }
}
#endif

}  // namespace
