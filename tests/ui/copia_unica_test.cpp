// Copies of the program started on one pilot folder, as child processes against
// a site on 127.0.0.1 that tells them apart by their keys: the second says that
// Darevuze is open and ends without a call to the site; a first copy killed
// leaves the folder free. POSIX only (fork, exec, kill), as the crash tests are.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "apoio.h"
#include "base/falhas.h"
#include "base/registro_disco.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/comum/processo_filho.h"
#include "ui/programa.h"

namespace darevuze::ui::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::lancar;
using darevuze::teste::primeira_linha;

constexpr int LIMITE_MS = 60000;

// Polls `condicao` until it holds or `limite_ms` have passed.
template <class F>
bool esperar(F condicao, int limite_ms = LIMITE_MS) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class CopiaDoPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    const fs::path appdata = fs::path(pasta.path().toStdU16String()) / u8"João" / "AppData";
    fs::create_directories(appdata / "Darevuze");
    // Inherited by the children: one pilot folder for every copy.
    ASSERT_TRUE(qputenv("APPDATA", QString::fromStdU16String(appdata.u16string()).toLocal8Bit()));
    ASSERT_TRUE(qputenv("DAREVUZE_SITE_PADRAO", "http://127.0.0.1:9"));
    ASSERT_TRUE(qputenv("DAREVUZE_METAR_URL", "http://127.0.0.1:9"));
    std::ofstream(appdata / "Darevuze" / "config.json") << Json{{"url", site.url()}}.dump(1);
    site.rota("GET /api/acars/eu", perfil());
    site.rota("GET /api/aeroportos", Json::array());
  }
  void TearDown() override {
    for (const auto& [pid, fd] : filhos) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::close(fd);
    }
  }

  // A copy whose stored key is `chave`; (pid, its output). `depois`: what the
  // copy does by itself ("fechar").
  std::pair<pid_t, int> copia(const std::string& chave, const std::string& depois = "") {
    std::vector<std::string> args{chave};
    if (!depois.empty()) args.push_back(depois);
    const auto f = lancar(COPIA_FILHO, args);
    if (f.first > 0) filhos.push_back(f);
    return f;
  }
  void esquecer(pid_t pid) {
    std::erase_if(filhos, [&](const auto& f) {
      if (f.first != pid) return false;
      ::close(f.second);
      return true;
    });
  }
  // Requests that carried `chave`: the copy holding it reached the site.
  int pedidos_de(const std::string& chave) const {
    int n = 0;
    for (const auto& p : site.pedidos()) n += p.autorizacao == "Bearer " + chave;
    return n;
  }
  // The child's wait status once it has ended by itself, within the limit.
  static std::optional<int> fim(pid_t pid) {
    int st = 0;
    if (!esperar([&] { return ::waitpid(pid, &st, WNOHANG) == pid; })) return std::nullopt;
    return st;
  }

  fs::path pasta_piloto() const {
    return fs::path(pasta.path().toStdU16String()) / u8"João" / "AppData" / "Darevuze";
  }
  // The first line the copy writes within `ms`: the box after a crash, if any.
  static std::string caixa(int saida, int ms = LIMITE_MS) { return primeira_linha(saida, ms); }

  QTemporaryDir pasta;
  SiteFalso site;
  std::vector<std::pair<pid_t, int>> filhos;
};

constexpr const char* CAIXA_QUEDA = "info: O Darevuze fechou de forma inesperada";

// A lock that fails for another reason than a copy holding it (here its file
// is a folder): the copy says why and ends before the site or the files.
TEST_F(CopiaDoPrograma, PastaQueNaoTravaRecusaAbrir) {
  const fs::path appdata = fs::path(qgetenv("APPDATA").toStdString());
  fs::create_directories(appdata / "Darevuze" / "darevuze.trava");
  const auto [pid, saida] = copia("chave-1");
  ASSERT_GT(pid, 0);
  const std::string linha = primeira_linha(saida, LIMITE_MS);
  const auto st = fim(pid);
  EXPECT_EQ(linha.rfind("erro: O Darevuze não pode abrir: não consegui travar ", 0), 0u) << linha;
  EXPECT_NE(linha.find("duas cópias abertas ao mesmo tempo poderiam gravar o mesmo voo."),
            std::string::npos)
      << linha;
  ASSERT_TRUE(st);
  esquecer(pid);
  EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 1) << *st;
  EXPECT_EQ(pedidos_de("chave-1"), 0) << "reached the site";
}

TEST_F(CopiaDoPrograma, SegundaCopiaAvisaESaiSemChamarOSite) {
  const auto [primeira, saida1] = copia("chave-1");
  ASSERT_GT(primeira, 0);
  ASSERT_TRUE(esperar([&] { return pedidos_de("chave-1") > 0; })) << "the first copy connects";

  const auto [segunda, saida2] = copia("chave-2");
  ASSERT_GT(segunda, 0);
  const std::string linha = primeira_linha(saida2, LIMITE_MS);
  const auto st = fim(segunda);
  QString esperado = QString::fromUtf8(JA_ABERTO);
  esperado.replace('\n', "\\n");
  EXPECT_EQ(linha, "info: " + esperado.toStdString() + "\n");
  EXPECT_TRUE(st) << "the second copy ends by itself";
  if (st) {
    esquecer(segunda);
    EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0) << *st;
  }
  EXPECT_EQ(pedidos_de("chave-2"), 0) << "the second copy reached the site";
  // The first one goes on, connected.
  EXPECT_EQ(::waitpid(primeira, nullptr, WNOHANG), 0);
}

TEST_F(CopiaDoPrograma, PrimeiraCopiaDerrubadaNaoPrendeOPiloto) {
  const auto [primeira, saida1] = copia("chave-1");
  ASSERT_GT(primeira, 0);
  ASSERT_TRUE(esperar([&] { return pedidos_de("chave-1") > 0; }));
  ASSERT_EQ(::kill(primeira, SIGKILL), 0);
  ASSERT_EQ(::waitpid(primeira, nullptr, 0), primeira);
  esquecer(primeira);

  const auto [outra, saida] = copia("chave-3");
  ASSERT_GT(outra, 0);
  EXPECT_TRUE(esperar([&] { return pedidos_de("chave-3") > 0; }))
      << "the copy started after the crash opens and connects";
  EXPECT_EQ(::waitpid(outra, nullptr, WNOHANG), 0);
}

// The test-only switch crashes the copy; its report waits in "falhas", and the
// next start says so before it connects.
TEST_F(CopiaDoPrograma, QuedaDeixaRelatorioEAProximaPartidaAvisa) {
  ASSERT_TRUE(qputenv("DAREVUZE_TESTE_QUEDA", "1"));
  const auto [caiu, saida1] = copia("chave-1");
  qunsetenv("DAREVUZE_TESTE_QUEDA");
  ASSERT_GT(caiu, 0);
  const auto st = fim(caiu);
  ASSERT_TRUE(st);
  esquecer(caiu);
  EXPECT_TRUE(WIFSIGNALED(*st) && WTERMSIG(*st) == SIGSEGV) << *st;
  const auto falhas = relatorios_falha(pasta_piloto() / "falhas");
  ASSERT_EQ(falhas.size(), 1u);
  const std::string r = darevuze::teste::ler_arquivo(falhas[0]);
  EXPECT_NE(r.find("Sinal: 11 SIGSEGV"), std::string::npos) << r;
  EXPECT_NE(r.find("Pilha:\n"), std::string::npos) << r;
  EXPECT_NE(r.find("  Modo de teste: sim\n"), std::string::npos) << r;
  EXPECT_TRUE(fs::exists(pasta_piloto() / "darevuze.execucao"));

  const auto [depois, saida2] = copia("chave-2");
  ASSERT_GT(depois, 0);
  const std::string linha = caixa(saida2);
  EXPECT_EQ(linha.rfind(CAIXA_QUEDA, 0), 0u) << linha;
  EXPECT_NE(linha.find("Um relatório da falha foi guardado"), std::string::npos) << linha;
  EXPECT_TRUE(esperar([&] { return pedidos_de("chave-2") > 0; })) << "connects after the box";
}

// A close by the pilot ends cleanly: the next start shows no box. A second
// copy that ends at once is no crash either, and leaves the first copy's marker.
TEST_F(CopiaDoPrograma, FecharOuSegundaCopiaNaoContamComoQueda) {
  const auto [fechou, saida1] = copia("chave-1", "fechar");
  ASSERT_GT(fechou, 0);
  const auto st = fim(fechou);
  ASSERT_TRUE(st);
  esquecer(fechou);
  EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0) << *st;
  EXPECT_FALSE(fs::exists(pasta_piloto() / "darevuze.execucao"));
  EXPECT_NE(darevuze::teste::ler_arquivo(sessoes_registro(pasta_piloto() / "registros").back())
                .find("  Darevuze fechado.\n"),
            std::string::npos);

  const auto [primeira, saida2] = copia("chave-2");
  ASSERT_GT(primeira, 0);
  ASSERT_TRUE(esperar([&] { return pedidos_de("chave-2") > 0; }));
  const auto [segunda, saida3] = copia("chave-3");
  ASSERT_GT(segunda, 0);
  EXPECT_EQ(caixa(saida3).rfind("info: O Darevuze já está aberto.", 0), 0u);
  ASSERT_TRUE(fim(segunda));
  esquecer(segunda);
  // Nothing came from the first copy: no box.
  EXPECT_EQ(caixa(saida2, 300), "");
  // The running copy's marker outlives the second copy: killed now, it is a crash.
  EXPECT_TRUE(fs::exists(pasta_piloto() / "darevuze.execucao"));
  ASSERT_EQ(::kill(primeira, SIGKILL), 0);
  ASSERT_EQ(::waitpid(primeira, nullptr, 0), primeira);
  esquecer(primeira);
  const auto [terceira, saida4] = copia("chave-4");
  ASSERT_GT(terceira, 0);
  const std::string linha = caixa(saida4);
  EXPECT_EQ(linha.rfind(CAIXA_QUEDA, 0), 0u) << linha;
  EXPECT_NE(linha.find("Não ficou relatório"), std::string::npos) << linha;
}

}  // namespace
}  // namespace darevuze::ui::teste
