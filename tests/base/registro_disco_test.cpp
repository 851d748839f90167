// The log on disk: secrets never reach a line, sessions rotate by count and
// size, and a folder that cannot be written stops the file with one notice.

#include "base/registro_disco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "tests/comum/pasta_temporaria.h"

namespace darevuze {
namespace {

namespace fs = std::filesystem;

// Tests limpar_linha alone on single lines, then RegistroDisco on real files in a temporary
// folder. A RegistroDisco takes a folder and a session stamp, which becomes part of the file name;
// lines go in through escrever, and sincronizar comes before a test looks at the disk or at the
// notices. sessoes_registro then lists the sessions left, oldest first. The limits are a pair: how
// many sessions may stay, and how many bytes they may take together, the new one included.
const std::string CHAVE = "k3y-9f8e7d6c5b4a";
// The @ and the space change when percent-encoded, so the form in a URL, s3nh%40%20secreta, does
// not contain this text and has to be recognised separately.
const std::string SENHA = "s3nh@ secreta";

TEST(LimparLinha, NenhumSegredoSobra) {
  struct Caso {
    const char* nome;
    std::string linha;
    // Without this, a cleaner that blanked the whole line would pass.
    std::string deve_ficar;  // what must survive the cleaning
  };
  // Some lines hold CHAVE or SENHA, which are found by value. Others hold values missing from the
  // list given to limpar_linha, such as abcdefgh1234, and only what stands before them (token=,
  // Bearer, a JSON name) gives them away.
  const std::vector<Caso> casos = {
      {"erro do site com a chave", "Erro: chave " + CHAVE + " recusada pelo site (401)",
       "recusada pelo site (401)"},
      {"URL com a chave num parâmetro",
       "GET https://site.exemplo/api/acars/eu?chave=" + CHAVE + "&x=1", "&x=1"},
      {"URL com outro parâmetro de chave", "GET /api?token=abcdefgh1234&pagina=2", "pagina=2"},
      {"cabeçalho", "Authorization: Bearer " + CHAVE, "Authorization: ***"},
      {"cabeçalho sem a chave guardada", "authorization: Bearer zzzzzzzzzzzz",
       "authorization: ***"},
      {"bearer solto", "pedido com Bearer abc.def-ghi falhou", "falhou"},
      {"JSON com a senha", R"(POST /api/login {"login":"ZIV001","senha":"outra \"senha\""})",
       R"("login":"ZIV001")"},
      {"JSON com a chave", R"({"chave": "qualquer-coisa", "ok": true})", R"("ok": true)"},
      {"a senha digitada", "Erro: senha " + SENHA + " inválida", "inválida"},
      {"a senha codificada numa URL", "POST /login?u=ZIV001&s=s3nh%40%20secreta", "u=ZIV001"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string r = limpar_linha(c.linha, {CHAVE, SENHA});
    EXPECT_EQ(r.find(CHAVE), std::string::npos) << r;
    EXPECT_EQ(r.find(SENHA), std::string::npos) << r;
    EXPECT_EQ(r.find("zzzzzzzzzzzz"), std::string::npos) << r;
    EXPECT_EQ(r.find("abcdefgh1234"), std::string::npos) << r;
    EXPECT_EQ(r.find("abc.def-ghi"), std::string::npos) << r;
    EXPECT_EQ(r.find("qualquer-coisa"), std::string::npos) << r;
    // The search for SENHA above cannot see the encoded password, so its beginning is looked for
    // here.
    EXPECT_EQ(r.find("s3nh%40"), std::string::npos) << r;
    EXPECT_NE(r.find("***"), std::string::npos) << r;
    EXPECT_NE(r.find(c.deve_ficar), std::string::npos) << r;
  }
}

// A site's error page logged whole: long lines are cleaned like short ones,
// without running out of stack (a regular expression recursed per character).
TEST(LimparLinha, LinhaLongaDeUmaPaginaDeErro) {
  const std::string enchimento(200000, 'x');
  const std::string l = "Erro: <html>" + enchimento + R"( {"senha":")" + enchimento + R"("} )" +
                        "GET /api?chave=" + enchimento + " Authorization: Bearer " + CHAVE;
  // The first run of x is ordinary text and stays whole; the two after "senha" and "chave=" each
  // shrink to ***. The parameter's value ends at the space, so the header after it is still
  // recognised, and its *** takes in the word Bearer too.
  EXPECT_EQ(
      limpar_linha(l, {CHAVE}),
      "Erro: <html>" + enchimento + R"( {"senha":"***"} GET /api?chave=*** Authorization: ***)");
}

TEST(LimparLinha, LinhaComumFicaComoEra) {
  // A short "secret" would blank ordinary words; ordinary lines stay whole.
  const std::string l = "Voo ZIV1234 iniciado (nº 77). Fase: Subida — chave de partida ok";
  // An empty secret would match at every position, so it has to be ignored.
  EXPECT_EQ(limpar_linha(l, {"ok", ""}), l);
  // The word "chave" alone, with no = or : after it, does not mark a secret.
  EXPECT_EQ(limpar_linha(l, {CHAVE}), l);
}

// Binary mode keeps a carriage return in the line, where a comparison would show it. A file that
// cannot be opened gives an empty list.
std::vector<std::string> linhas(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<std::string> r;
  for (std::string l; std::getline(f, l);) r.push_back(l);
  return r;
}

TEST(RegistroDisco, UmaLinhaPorEntradaSemSegredo) {
  teste::PastaTemporaria pasta;
  const fs::path dir = pasta.caminho() / "registros";
  // Declared outside the block so that the path outlives the writer and the file can be read again
  // after it is closed.
  fs::path arquivo;
  {
    RegistroDisco r(dir, "2027-01-04-101500");
    arquivo = r.arquivo();
    r.definir_segredos({CHAVE});
    r.escrever("Darevuze 2.1 — início");
    r.escrever("Erro: a chave " + CHAVE + " não vale");
    r.escrever("Pouso com -180 fpm (suave) — ação");
    r.sincronizar();
    // On the disk already, before the writer ends.
    EXPECT_EQ(linhas(arquivo).size(), 3u);
  }
  EXPECT_EQ(arquivo.filename(), "darevuze-2027-01-04-101500.log");
  const auto l = linhas(arquivo);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "Darevuze 2.1 — início");
  EXPECT_EQ(l[1], "Erro: a chave *** não vale");
  EXPECT_EQ(l[2], "Pouso com -180 fpm (suave) — ação");
}

// Writes exactly the given number of bytes, with no line break, so the sizes in the tests are the
// real file sizes. The name follows the session pattern, so the rotation counts the file.
void criar_sessao(const fs::path& dir, const std::string& carimbo, std::size_t bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / ("darevuze-" + carimbo + ".log"), std::ios::binary)
      << std::string(bytes, 'x');
}

TEST(RegistroDisco, GuardaAsUltimasSessoesDentroDoTamanho) {
  struct Caso {
    const char* nome;
    std::size_t antigas, tamanho_antiga;
    LimitesRegistro limites;
    std::size_t sobram;  // older sessions left beside the new one
  };
  // The new session counts too: with ten old ones and a limit of 10, nine stay. In the last case
  // three old files take 900 bytes and leave room for the short new line, while a fourth would
  // make 1200, over the 1000 allowed.
  const std::vector<Caso> casos = {
      {"menos que o limite", 3, 10, {10, 1000}, 3},
      {"dez sessões: a mais velha sai", 10, 10, {10, 100000}, 9},
      {"quinze sessões", 15, 10, {10, 100000}, 9},
      {"o tamanho manda antes da contagem", 6, 300, {10, 1000}, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    const fs::path dir = pasta.caminho();
    for (std::size_t i = 0; i < c.antigas; ++i) {
      char carimbo[48];
      // Two digits keep the order of names equal to the order of dates: 02 sorts before 10.
      std::snprintf(carimbo, sizeof carimbo, "2026-12-%02zu-080000", i + 1);
      criar_sessao(dir, carimbo, c.tamanho_antiga);
    }
    // Not a session file: never touched.
    std::ofstream(dir / "outro.log") << "fica";
    {
      RegistroDisco r(dir, "2027-01-04-101500", {}, c.limites);
      r.escrever("nova");
      r.sincronizar();
    }
    const auto s = sessoes_registro(dir);
    ASSERT_EQ(s.size(), c.sobram + 1);
    EXPECT_EQ(s.back().filename(), "darevuze-2027-01-04-101500.log");
    // The newest older ones stay.
    if (c.sobram > 0) {
      char carimbo[64];
      // The days run from 1 to antigas, so the count is also the day of the newest old session: 15
      // gives 2026-12-15.
      std::snprintf(carimbo, sizeof carimbo, "darevuze-2026-12-%02zu-080000.log", c.antigas);
      EXPECT_EQ(s[s.size() - 2].filename(), carimbo);
    }
    EXPECT_TRUE(fs::exists(dir / "outro.log"));
  }
}

TEST(RegistroDisco, SessaoQueCresceTiraAsAntigasEParaNoLimite) {
  teste::PastaTemporaria pasta;
  const fs::path dir = pasta.caminho();
  criar_sessao(dir, "2026-12-01-080000", 600);
  criar_sessao(dir, "2026-12-02-080000", 600);
  fs::path arquivo;
  {
    // The old sessions take 1200 of the 2000 bytes, so the first must go once the new one passes
    // 800 and the second once it passes 1400. The 200 lines come to about 4900 bytes, more than
    // the limit even alone.
    RegistroDisco r(dir, "2027-01-04-101500", {}, {10, 2000});
    arquivo = r.arquivo();
    for (int i = 0; i < 200; ++i) r.escrever("linha número " + std::to_string(i) + " do voo");
    r.sincronizar();
  }
  // The older sessions went first; then the session stopped at the size.
  EXPECT_EQ(sessoes_registro(dir), std::vector<fs::path>{arquivo});
  // The closing line about the cut has to fit inside the limit as well.
  EXPECT_LE(fs::file_size(arquivo), 2000u);
  const auto l = linhas(arquivo);
  ASSERT_GT(l.size(), 10u);
  // The start of the session is what stays; the lines that come after the limit are the ones lost.
  EXPECT_EQ(l.front(), "linha número 0 do voo");
  EXPECT_NE(l.back().find("registro cortado"), std::string::npos) << l.back();
}

TEST(RegistroDisco, FalhaDeGravacaoAvisaUmaVezEContinua) {
  teste::PastaTemporaria pasta;
  // A file where the folder should be: nothing can be created inside it.
  const fs::path dir = pasta.caminho() / "registros";
  std::ofstream(dir) << "não é pasta";
  // The counter and the text are declared before the writer because its callback holds references
  // to them and may run until the writer is gone.
  std::atomic<int> avisos{0};
  std::string motivo;
  {
    RegistroDisco r(dir, "2027-01-04-101500", [&](const std::string& m) {
      motivo = m;
      ++avisos;
    });
    // Twenty lines that cannot be saved still give one notice, and escrever does not throw.
    for (int i = 0; i < 20; ++i) r.escrever("linha");
    r.sincronizar();
    EXPECT_EQ(avisos.load(), 1);
  }
  // Checked again after the writer is destroyed: closing it must not give a second notice.
  EXPECT_EQ(avisos.load(), 1);
  EXPECT_NE(motivo.find("darevuze-2027-01-04-101500.log"), std::string::npos) << motivo;
}

}  // namespace
}  // namespace darevuze
