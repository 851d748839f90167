// The one durable writer: content, temporary sibling, permissions and failures.

#include "base/disco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "tests/comum/pasta_temporaria.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace darevuze {
namespace {

namespace fs = std::filesystem;

class Disco : public ::testing::Test {
 protected:
  teste::PastaTemporaria pasta;
  fs::path arq = pasta.caminho() / "config.json";
};

TEST_F(Disco, SubstituiPorInteiroSemDeixarTemporario) {
  gravar_atomico(arq, std::string(5000, 'x'));
  gravar_atomico(arq, "curto");
  EXPECT_EQ(teste::ler_arquivo(arq), "curto");
  EXPECT_TRUE(temporarios(arq).empty());

  // A leftover of an interrupted write, under the old fixed name or under a name
  // of ours, is no obstacle and is never opened.
  const fs::path sobra = pasta.caminho() / "config.json.0000000000000000-1.tmp";
  { std::ofstream(sobra) << "sobra"; }
  { std::ofstream(pasta.caminho() / "config.json.tmp") << "sobra"; }
  gravar_atomico(arq, "");
  EXPECT_EQ(teste::ler_arquivo(arq), "");
  EXPECT_EQ(temporarios(arq), std::vector<fs::path>{sobra});
  EXPECT_EQ(teste::ler_arquivo(sobra), "sobra");
}

TEST_F(Disco, CriaAsPastasQueFaltam) {
  const fs::path fundo = pasta.caminho() / "a" / "b" / "voo.json";
  gravar_atomico(fundo, "{}");
  EXPECT_EQ(teste::ler_arquivo(fundo), "{}");
}

struct CasoFalha {
  const char* nome;
  // Prepares the obstacle beside a file that holds "anterior"; returns the path
  // to write and that file.
  std::pair<fs::path, fs::path> (*preparar)(const fs::path& pasta);
  const char* mensagem;
  const char* tambem = "";  // also somewhere in the message
};

void escrever(const fs::path& p, const std::string& texto) {
  std::ofstream(p, std::ios::binary) << texto;
}

TEST_F(Disco, FalhaDizOMotivoEPreservaOAnterior) {
  const std::vector<CasoFalha> casos = {
#ifndef _WIN32
      // A name the folder takes whose temporary sibling is too long for it.
      {"temporario com nome longo demais",
       [](const fs::path& p) {
         const fs::path longo = p / (std::string(250, 'x') + ".json");
         escrever(longo, "anterior");
         return std::pair{longo, longo};
       },
       "não consegui criar "},
#endif
      {"destino e uma pasta",
       [](const fs::path& p) {
         fs::create_directories(p / "y.json");
         escrever(p / "y.json" / "dentro", "anterior");
         return std::pair{p / "y.json", p / "y.json" / "dentro"};
       },
       "não consegui substituir "},
      {"pasta e um arquivo",
       [](const fs::path& p) {
         escrever(p / "comum", "anterior");
         return std::pair{p / "comum" / "z.json", p / "comum"};
       },
       "não consegui criar a pasta "},
#ifdef _WIN32
      // Told in Windows' own words with its number, not in the C runtime's
      // English ("Invalid argument").
      {"nome que o Windows recusa",
       [](const fs::path& p) {
         escrever(p / "w.json", "anterior");
         return std::pair{p / "a<b.json", p / "w.json"};
       },
       "não consegui criar ", "(erro 123 do Windows))"},
#endif
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto [destino, anterior] = c.preparar(pasta.caminho());
    ASSERT_EQ(teste::ler_arquivo(anterior), "anterior");
    try {
      gravar_atomico(destino, "novo");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.tambem), std::string::npos) << e.what();
    }
    EXPECT_EQ(teste::ler_arquivo(anterior), "anterior");
    EXPECT_TRUE(temporarios(destino).empty());
  }
}

// A reader that opens the file while it is being replaced sees one complete
// version or the other, never a truncated or mixed one.
TEST_F(Disco, LeitorNuncaVeArquivoParcial) {
#ifdef _WIN32
  GTEST_SKIP() << "replacing a file that a reader holds open is POSIX rename semantics; Windows "
                  "refuses it while this reader loops (windows.ArquivoDeRetomada covers Windows)";
#endif
  const std::string a = json_texto(Json{{"lado", "a"}, {"dados", std::string(300000, 'a')}});
  const std::string b = json_texto(Json{{"lado", "b"}, {"dados", std::string(200000, 'b')}});
  gravar_atomico(arq, a);

  // Only reads that start and end while the writer runs count: reads made after
  // it stopped would find the file at rest and prove nothing.
  std::atomic<bool> escrevendo{false}, fim{false};
  std::atomic<int> durante{0}, parciais{0};
  std::thread leitor([&] {
    while (!fim) {
      const bool antes = escrevendo;
      const std::string lido = teste::ler_arquivo(arq);
      parciais += lido != a && lido != b;
      durante += antes && escrevendo;
    }
  });
  escrevendo = true;
  int i = 0;
  for (; i < 200 || durante < 50; ++i) gravar_atomico(arq, i % 2 ? a : b);
  escrevendo = false;
  fim = true;
  leitor.join();
  EXPECT_EQ(parciais, 0) << "of " << durante << " reads during the writes";
  EXPECT_EQ(teste::ler_arquivo(arq), (i - 1) % 2 ? a : b);
}

// Two writers of one file at once (a worker that outlived its flight beside the
// next one, a second copy of the program): each write replaces the file whole
// and none fails for the other's sake.
TEST_F(Disco, DoisEscritoresAoMesmoTempo) {
  const std::string a(100000, 'a'), b(150000, 'b');
  std::atomic<int> falhas{0};
  std::string primeira;
  std::mutex m;
  auto escrever = [&](const std::string* t) {
    for (int i = 0; i < 200; ++i) try {
        gravar_atomico(arq, *t);
      } catch (const std::exception& e) {
        std::lock_guard lk(m);
        if (falhas++ == 0) primeira = e.what();
      }
  };
  std::thread t1(escrever, &a), t2(escrever, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(falhas.load(), 0) << primeira;
  const std::string lido = teste::ler_arquivo(arq);
  EXPECT_TRUE(lido == a || lido == b) << lido.size();
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta.caminho()))
    nomes.push_back(e.path().filename().string());
  EXPECT_EQ(nomes, std::vector<std::string>{"config.json"}) << "no temporary file left";
}

#ifndef _WIN32

constexpr fs::perms SO_DONO = fs::perms::owner_read | fs::perms::owner_write;

class Umask {
 public:
  explicit Umask(mode_t m) : antiga_(::umask(m)) {}
  ~Umask() { ::umask(antiga_); }

 private:
  mode_t antiga_;
};

TEST_F(Disco, PermissoesDoArquivo) {
  {
    Umask u(0);
    gravar_atomico(arq, "segredo", Acesso::so_usuario);
    EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
  }
  // Replacing a file someone opened up gives a user-only file again.
  fs::permissions(arq, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  gravar_atomico(arq, "outro segredo", Acesso::so_usuario);
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);

  // An ordinary file follows the user's umask.
  Umask u(022);
  gravar_atomico(arq, "{}");
  EXPECT_EQ(fs::status(arq).permissions(),
            SO_DONO | fs::perms::group_read | fs::perms::others_read);
}

// A link planted where older versions wrote their temporary file.
TEST_F(Disco, LinkPlantadoNoTemporarioNaoESeguido) {
  const fs::path alvo = pasta.caminho() / "alvo";
  { std::ofstream(alvo) << "original"; }
  fs::create_symlink(alvo, pasta.caminho() / "config.json.tmp");
  gravar_atomico(arq, "segredo", Acesso::so_usuario);
  EXPECT_EQ(teste::ler_arquivo(alvo), "original");
  EXPECT_FALSE(fs::is_symlink(arq));
  EXPECT_EQ(teste::ler_arquivo(arq), "segredo");
}

#ifdef __linux__
// User-only from the instant the file exists: the temporary file is created with
// its final mode, never created wider and narrowed afterwards (a change of mode
// is an attribute event).
TEST_F(Disco, SegredoNasceSoDoUsuario) {
  Umask u(0);
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::inotify_add_watch(fd, pasta.caminho().c_str(), IN_CREATE | IN_ATTRIB), 0);
  gravar_atomico(arq, "segredo", Acesso::so_usuario);

  alignas(inotify_event) char buf[8192];
  int criados = 0, atributos = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      const std::string nome = ev->len ? std::string(ev->name) : std::string();
      if (nome.rfind("config.json.", 0) == 0 && nome.size() > 16 &&
          nome.compare(nome.size() - 4, 4, ".tmp") == 0) {
        criados += (ev->mask & IN_CREATE) != 0;
        atributos += (ev->mask & IN_ATTRIB) != 0;
      }
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::close(fd);
  EXPECT_EQ(criados, 1);
  EXPECT_EQ(atributos, 0);
  EXPECT_EQ(fs::status(arq).permissions(), SO_DONO);
}
#endif

#endif

}  // namespace
}  // namespace darevuze
