/*
 * Checks how the site configuration is read, repaired, migrated and saved, using real files in a
 * temporary folder that stands in for APPDATA. Most tests write config.json or the predecessor's
 * file with escrever, call ler_cfg or salvar_cfg, and then compare either the Json returned or the
 * bytes left on disk. Reading prefers config.json, falls back to the predecessor's file and ends
 * at the default address; saving writes config.json and leaves the key out. The last tests cover
 * the default address itself, which depends on environment variables and on a switch kept between
 * calls.
 */
#include "site/config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include "ambiente_teste.h"
#include "base/disco.h"
#include "base/falha_disco.h"
#include "site/arquivo_chave.h"
#include "tests/comum/disco_falho.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::site {
namespace {

namespace fs = std::filesystem;

// Binary mode puts the bytes on disk exactly as given, which the NUL and exact-copy cases rely on.
// The stream closes on return, so the text is on file before the caller reads it back.
void escrever(const fs::path& p, const std::string& texto) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << texto;
}

// The file alone: the stored key is Cofre's (cofre_test.cpp).
class Configuracao : public ::testing::Test {
 protected:
  // Must stay ahead of appdata: members are built in declaration order, and appdata takes its path
  // from this folder.
  teste::PastaTemporaria tmp;
  teste::Variavel appdata{"APPDATA", tmp.caminho().c_str()};
  // Unset, so a value in the environment of whoever runs the tests cannot change SITE_PADRAO().
  teste::Variavel padrao{"DAREVUZE_SITE_PADRAO", nullptr};
  fs::path pasta() const { return tmp.caminho() / "Darevuze"; }
  // Path of the predecessor's file. The fixture does not create it, so the fallback stays out of
  // play unless a test writes one.
  fs::path anterior() const { return tmp.caminho() / "Ridiviri" / "config.json"; }
};

// A damaged config.json is moved aside and said before anything replaces it;
// one the disk will not give back is left where it is.
TEST_F(Configuracao, DanificadaFicaGuardadaEAvisada) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool danificada;
  };
  // Damage covers more than broken syntax: "[1, 2]" is valid JSON but not an object, so it is set
  // aside like the truncated text.
  const std::vector<Caso> casos = {
      {"cortada", R"({"url": "https://meu.site", "login": "ZIV)", true},
      {"lista", "[1, 2]", true},
      {"bytes NUL", std::string(64, '\0'), true},
      {"vazia", "", true},
      {"sã", R"({"url": "https://meu.site.com.br", "login": "ZIV001"})", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Clears the copies of the previous case, so the count of exactly one below belongs to this
    // case.
    fs::remove_all(pasta());
    escrever(ARQ_CFG(), c.conteudo);
    std::vector<std::string> avisos;
    const Json cfg = ler_cfg([&](const std::string& l) { avisos.push_back(l); });
    std::vector<fs::path> copias;
    for (const auto& e : fs::directory_iterator(pasta()))
      if (e.path().filename().string().rfind("config.danificado-", 0) == 0)
        copias.push_back(e.path());
    // The healthy file is the control: no warning, no copy, and its login is read.
    if (!c.danificada) {
      EXPECT_TRUE(avisos.empty());
      EXPECT_TRUE(copias.empty());
      EXPECT_EQ(cfg["login"], "ZIV001");
      continue;
    }
    // ASSERT and not EXPECT, because copias[0] is indexed right after.
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(copias[0].extension(), ".json");
    EXPECT_EQ(teste::ler_arquivo(copias[0]), c.conteudo) << "kept as it was";
    ASSERT_EQ(avisos.size(), 1u);
    // The warning has to give the full path of the copy, so the pilot can find the old file.
    EXPECT_NE(avisos[0].find(copias[0].string()), std::string::npos) << avisos[0];
    // Nothing is salvaged from damaged text: the truncated case contains a url, yet the default is
    // what comes back.
    EXPECT_EQ(cfg["url"], SITE_PADRAO());
    // The next save writes a new file; the copy stays.
    salvar_cfg(cfg);
    EXPECT_EQ(teste::ler_arquivo(copias[0]), c.conteudo);
  }

  fs::remove_all(pasta());
  // Valid content this time, so the failing read is the one thing that can go wrong.
  escrever(ARQ_CFG(), R"({"url": "https://meu.site.com.br"})");
  std::vector<std::string> avisos;
  {
    darevuze::teste::DiscoFalho disco;
    disco.falhar(OperacaoDisco::ler, EACCES, 1, true);
    ler_cfg([&](const std::string& l) { avisos.push_back(l); });
  }
  EXPECT_TRUE(avisos.empty()) << "unreadable is not damaged";
  // One entry means config.json alone: no config.danificado- copy was made beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta()), fs::directory_iterator()), 1);
}

TEST_F(Configuracao, CaminhosDentroDeAppdata) {
  EXPECT_EQ(PASTA_CFG(), pasta());
  EXPECT_EQ(ARQ_CFG(), pasta() / "config.json");
  EXPECT_EQ(ARQ_VOO(), pasta() / "voo_em_andamento.json");
  EXPECT_EQ(ARQ_CFG_ANTERIOR(), anterior());
  // Checks just the folder of the key file; its name is left open here.
  EXPECT_EQ(ARQ_CHAVE().parent_path(), pasta());
}

TEST_F(Configuracao, SemAppdataUsaAPastaPessoal) {
  // An absent and an empty APPDATA must behave alike. The cast gives both list elements the type
  // const char*; a bare nullptr beside "" would not deduce.
  for (const char* valor : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(valor ? "APPDATA vazio" : "APPDATA ausente");
    // A new home for each round, so the file found at the end was written in that round.
    teste::PastaTemporaria casa;
    teste::Variavel sem{"APPDATA", valor};
#ifdef _WIN32
    teste::Variavel home{"USERPROFILE", casa.caminho().c_str()};
#else
    teste::Variavel home{"HOME", casa.caminho().c_str()};
#endif
    EXPECT_EQ(PASTA_CFG(), casa.caminho() / "Darevuze");
    salvar_cfg(Json{{"url", "https://exemplo.com.br"}});
    EXPECT_TRUE(fs::is_regular_file(casa.caminho() / "Darevuze" / "config.json"));
  }
}

TEST_F(Configuracao, CriaPastasQueFaltam) {
  // Neither "a" nor "b" exists yet, so the save has to create three levels, Darevuze included.
  const fs::path funda = tmp.caminho() / "a" / "b";
  teste::Variavel v{"APPDATA", funda.c_str()};
  salvar_cfg(Json{{"login", "ZIV001"}});
  EXPECT_EQ(teste::ler_arquivo(funda / "Darevuze" / "config.json"), "{\n \"login\": \"ZIV001\"\n}");
}

TEST_F(Configuracao, EnderecoConferidoNaLeitura) {
  const std::string p = SITE_PADRAO();
  struct Caso {
    const char* nome;
    Json url;  // null: no "url" key
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"ausente", nullptr, p},
      {"numero", 5, p},
      {"lista", Json::array({"https://exemplo.com.br"}), p},
      {"10 caracteres", "http://abc", p},
      {"11 caracteres", "http://abcd", "http://abcd"},
      {"11 caracteres com acento", "http://ábcd", "http://ábcd"},
      {"10 caracteres com acento", "http://ábc", p},
      {"sem http", "www.exemplo.com.br", p},
      {"http no meio", "ftp://http.exemplo.com", p},
      {"maiusculas", "HTTPS://EXEMPLO.COM.BR", p},
      {"endereco antigo", "https://razurad-virtual.onrender.com", p},
      {"outro do dominio antigo", "https://x.onrender.com/api/", p},
      {"barra final fica", "https://exemplo.com.br/", "https://exemplo.com.br/"},
      {"local", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Json cfg = {{"login", "ZIV001"}};
    if (!c.url.is_null()) cfg["url"] = c.url;
    escrever(ARQ_CFG(), json_texto(cfg, 1));
    const Json lido = ler_cfg();
    EXPECT_EQ(lido["url"], c.esperado);
    // A rejected address costs the url alone; the rest of the file is still used.
    EXPECT_EQ(lido["login"], "ZIV001");
  }
}

// The top level must be an object: null, a string and a list parse as JSON and are still refused.
// The result then holds the default url and no other key.
TEST_F(Configuracao, ArquivoRuimDaConfiguracaoVazia) {
  for (const std::string conteudo :
       {"", "não é json", "[1, 2]", "null", "\"texto\"", "{\"url\": ", "\xff\xfe{}"}) {
    SCOPED_TRACE(conteudo);
    escrever(ARQ_CFG(), conteudo);
    EXPECT_EQ(ler_cfg(), (Json{{"url", SITE_PADRAO()}}));
  }
  // The same result is due with no file. fs::remove accepts a path that is already gone, which
  // matters because reading a damaged file moves it aside.
  fs::remove(ARQ_CFG());
  EXPECT_EQ(ler_cfg(), (Json{{"url", SITE_PADRAO()}}));
}

// With config.json unusable, url and login both come from the predecessor's file, ahead of the
// default address.
TEST_F(Configuracao, ArquivoRuimCaiNoDoAntecessor) {
  escrever(ARQ_CFG(), "[1]");
  escrever(anterior(), R"({"url": "https://antigo.exemplo.com", "login": "ZIV002"})");
  const Json cfg = ler_cfg();
  EXPECT_EQ(cfg["url"], "https://antigo.exemplo.com");
  EXPECT_EQ(cfg["login"], "ZIV002");
}

TEST_F(Configuracao, AntecessorLidoEMigradoSemSerTocado) {
  const std::string original =
      R"({"url": "https://antigo.exemplo.com", "chave": "k-antiga", "login": "ZIV001",)"
      R"( "mini": true, "mini_xy": [120, 80], "tema": "escuro"})";
  escrever(anterior(), original);
  Json cfg = ler_cfg();
  EXPECT_EQ(cfg["url"], "https://antigo.exemplo.com");
  EXPECT_EQ(cfg["chave"], "k-antiga");
  EXPECT_EQ(cfg["mini_xy"], Json::array({120, 80}));
  // Reading alone does not migrate: config.json appears at the first save.
  EXPECT_FALSE(fs::exists(ARQ_CFG()));

  salvar_cfg(cfg);
  EXPECT_EQ(teste::ler_arquivo(anterior()), original);
  const Json novo = Json::parse(teste::ler_arquivo(ARQ_CFG()));
  // Fields such as "tema" are carried over as they are, while "chave" is dropped from the new file
  // and stays in the untouched original.
  EXPECT_EQ(novo, (Json{{"url", "https://antigo.exemplo.com"},
                        {"login", "ZIV001"},
                        {"mini", true},
                        {"mini_xy", {120, 80}},
                        {"tema", "escuro"}}));
  // From now on the new file wins over the predecessor's.
  escrever(anterior(), R"({"url": "https://outro.exemplo.com"})");
  // The rewritten predecessor has no login, so ZIV001 can only have come from the new file.
  EXPECT_EQ(ler_cfg()["login"], "ZIV001");
}

// A key found in the file is handed to the caller in memory, but the next save writes the file
// without it.
TEST_F(Configuracao, ChaveDoArquivoSaiDeleNaGravacao) {
  escrever(ARQ_CFG(), R"({"url": "https://exemplo.com.br", "chave": "k-do-arquivo"})");
  Json cfg = ler_cfg();
  EXPECT_EQ(cfg["chave"], "k-do-arquivo");

  salvar_cfg(cfg);
  // Searches the raw text, so the key would be noticed under any field name.
  EXPECT_EQ(teste::ler_arquivo(ARQ_CFG()).find("k-do-arquivo"), std::string::npos);
  EXPECT_EQ(ler_cfg().count("chave"), 0u);
  EXPECT_FALSE(fs::exists(ARQ_CHAVE()))
      << "the key file is the store's fallback, not the configuration's";
}

// The values are pasted in as raw JSON: null, an empty string and a number. Each one makes the
// field disappear, so a caller can test for its presence.
TEST_F(Configuracao, ChaveInvalidaNoArquivoEIgnorada) {
  for (const char* chave : {"null", "\"\"", "5"}) {
    SCOPED_TRACE(chave);
    escrever(ARQ_CFG(),
             std::string(R"({"url": "https://exemplo.com.br", "chave": )") + chave + "}");
    EXPECT_EQ(ler_cfg().count("chave"), 0u);
  }
}

// Whole-object equality also shows that reading adds nothing when the url is present and accepted.
TEST_F(Configuracao, SemChaveMantemORestante) {
  Json cfg = {{"url", "https://exemplo.com.br"},
              {"chave", "k1"},
              {"login", "ZIV001"},
              {"mini", false},
              {"mini_xy", {60, 60}}};
  salvar_cfg(cfg);
  cfg.erase("chave");
  salvar_cfg(cfg);
  EXPECT_EQ(ler_cfg(), cfg);
}

TEST_F(Configuracao, FalhaNaGravacaoDizOMotivoEPreservaOArquivo) {
  salvar_cfg(Json{{"login", "ZIV001"}});
  // A folder holding a file sits where the configuration goes: it cannot be replaced.
  fs::remove(ARQ_CFG());
  fs::create_directories(ARQ_CFG());
  escrever(ARQ_CFG() / "dentro", "antes");
  try {
    salvar_cfg(Json{{"login", "ZIV002"}});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The message opens with what failed and goes on to the reason; the text after the prefix may
    // vary.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Não foi possível salvar a configuração: não consegui substituir ", 0),
              0u)
        << e.what();
  }
  EXPECT_EQ(teste::ler_arquivo(ARQ_CFG() / "dentro"), "antes");
  // A failed replacement must not leave its temporary file behind.
  EXPECT_TRUE(darevuze::temporarios(ARQ_CFG()).empty());
}

TEST_F(Configuracao, FormatoDoArquivo) {
  Json cfg = Json::object();
  cfg["url"] = "https://exemplo.com.br";
  cfg["login"] = "josé@exemplo.com";
  cfg["chave"] = "segredo";
  cfg["mini"] = true;
  cfg["mini_xy"] = {60, 61};
  cfg["outra"] = {{"a", Json::array()}, {"b", Json::object()}};
  salvar_cfg(cfg);
  EXPECT_EQ(teste::ler_arquivo(ARQ_CFG()),
            "{\n"
            " \"url\": \"https://exemplo.com.br\",\n"
            " \"login\": \"jos\\u00e9@exemplo.com\",\n"
            " \"mini\": true,\n"
            " \"mini_xy\": [\n"
            "  60,\n"
            "  61\n"
            " ],\n"
            " \"outra\": {\n"
            "  \"a\": [],\n"
            "  \"b\": {}\n"
            " }\n"
            "}");
}

TEST_F(Configuracao, RegravacaoSubstituiPorInteiro) {
  // Over 4000 bytes replaced by a few: any leftover tail would show in the comparison below.
  escrever(ARQ_CFG(), std::string(4000, ' ') + R"({"login": "muito longo"})");
  salvar_cfg(Json{{"mini", true}});
  EXPECT_EQ(teste::ler_arquivo(ARQ_CFG()), "{\n \"mini\": true\n}");
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta())) ++n;
  // Also proves that a successful save leaves no temporary file in the folder.
  EXPECT_EQ(n, 1u);
}

// The addresses the pilot's password and key go to, as this build ships them.
constexpr const char* OFICIAL = "https://www.razuradvirtual.com.br";
constexpr const char* METAR_PUBLICO = "https://aviationweather.gov";

// The variables count only while aceitar_enderecos_do_ambiente(true) is in force, and the same
// values are tried with the switch off and on.
TEST_F(Configuracao, EnderecoPadraoPelaVariavelSoQuandoAceita) {
  const std::string embutido = OFICIAL;
  EXPECT_TRUE(DOMINIO_ATIVO);
  EXPECT_EQ(SITE_PADRAO(), embutido);
  EXPECT_EQ(METAR_URL(), METAR_PUBLICO);
  {
    teste::Variavel v{"DAREVUZE_SITE_PADRAO", "http://127.0.0.1:5000"};
    teste::Variavel m{"DAREVUZE_METAR_URL", "http://127.0.0.1:5001"};
    // A normal run: the variables cannot send the pilot's credentials elsewhere.
    aceitar_enderecos_do_ambiente(false);
    EXPECT_EQ(SITE_PADRAO(), embutido);
    EXPECT_EQ(ler_cfg()["url"], embutido);
    EXPECT_EQ(METAR_URL(), METAR_PUBLICO);
    // Test mode and test programs.
    aceitar_enderecos_do_ambiente(true);
    EXPECT_EQ(SITE_PADRAO(), "http://127.0.0.1:5000");
    EXPECT_EQ(ler_cfg()["url"], "http://127.0.0.1:5000");
    EXPECT_EQ(METAR_URL(), "http://127.0.0.1:5001");
    // The switch is not part of the fixture, so the test has to put it back itself or later tests
    // in the process would inherit it.
    aceitar_enderecos_do_ambiente(false);
  }
  aceitar_enderecos_do_ambiente(true);
  // Even with the switch on, an empty variable counts as unset.
  teste::Variavel vazia{"DAREVUZE_SITE_PADRAO", ""};
  EXPECT_EQ(SITE_PADRAO(), embutido);
  aceitar_enderecos_do_ambiente(false);
}

TEST_F(Configuracao, EnderecosAntigosDoSiteInterino) {
  // The interim host without its first label, while the official address is in use.
  EXPECT_EQ(SITE_ATUAL, "https://razurad-virtual.onrender.com");
  // Holding the parent domain and not the full host agrees with EnderecoConferidoNaLeitura, where
  // x.onrender.com is also replaced by the default.
  EXPECT_EQ(SITES_ANTIGOS(), std::vector<std::string>{"onrender.com"});
}

}  // namespace
}  // namespace darevuze::site
