// Files on Windows: user folders with non-ASCII names, the predecessor's
// folder, the resume file replacing the old one, and no CRLF in the JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/caminho.h"
#include "base/disco.h"
#include "flight/voo.h"
#include "site/arquivo_chave.h"
#include "site/config.h"
#include "site/pastas.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/windows/apoio_windows.h"

namespace {

namespace fs = std::filesystem;
using darevuze::Json;
using darevuze::utf8;
using darevuze::teste::Ambiente;
using darevuze::teste::PastaTemporaria;

std::string ler_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("não abriu");
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void gravar_bytes(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << s;
}

// The names in the folder, as Windows holds them (UTF-16).
std::vector<std::wstring> nomes_em(const fs::path& pasta) {
  std::vector<std::wstring> nomes;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta / L"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return nomes;
  do {
    const std::wstring n = d.cFileName;
    if (n != L"." && n != L"..") nomes.push_back(n);
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return nomes;
}

std::unique_ptr<darevuze::voo::Voo> voo_de_teste(const fs::path& arq_voo = {}) {
  return std::make_unique<darevuze::voo::Voo>(
      darevuze::site::Site("https://exemplo.com.br", "k"), Json{{"voo_id", 5}, {"numero", "RZD 1"}},
      std::make_unique<darevuze::fontes::FonteTeste>(darevuze::fontes::Coord{-23.43, -46.47},
                                                     darevuze::fontes::Coord{-22.81, -43.25}),
      nullptr, std::nullopt, darevuze::relogio_sistema(), arq_voo);
}

struct CasoUsuario {
  const char* nome;
  const wchar_t* pasta;  // the user's folder name
  bool com_appdata;      // APPDATA set; otherwise only USERPROFILE
};

void PrintTo(const CasoUsuario& c, std::ostream* os) {
  *os << c.nome;
}

class PastaDoUsuario : public ::testing::TestWithParam<CasoUsuario> {
 protected:
  PastaTemporaria raiz;
};

// Config and resume file written and read back under a user folder whose name
// the ANSI code page cannot hold (or holds differently from UTF-8).
TEST_P(PastaDoUsuario, ConfigERetomadaVaoEVoltam) {
  const CasoUsuario& c = GetParam();
  const fs::path usuario = raiz.caminho() / c.pasta;
  const fs::path appdata = usuario / L"AppData" / L"Roaming";
  fs::create_directories(appdata);
  Ambiente perfil(L"USERPROFILE", usuario.wstring());
  Ambiente dados(L"APPDATA",
                 c.com_appdata ? std::optional<std::wstring>(appdata.wstring()) : std::nullopt);
  const fs::path pasta_cfg = (c.com_appdata ? appdata : usuario) / L"Darevuze";
  ASSERT_EQ(darevuze::site::PASTA_CFG(), pasta_cfg);

  Json cfg = darevuze::site::ler_cfg();
  cfg["login"] = "ZIV001";
  cfg["chave"] = "chave-do-piloto";
  cfg["url"] = "https://voos.exemplo.com.br";
  cfg["mini_xy"] = Json::array({60, 80});
  darevuze::site::salvar_cfg(cfg);

  const fs::path arq_cfg = pasta_cfg / L"config.json";
  ASSERT_TRUE(fs::exists(arq_cfg));
  EXPECT_EQ(nomes_em(raiz.caminho()), std::vector<std::wstring>{c.pasta})
      << "the folder on disk keeps the user's name";
  const Json lido = darevuze::site::ler_cfg();
  EXPECT_EQ(lido.at("login"), "ZIV001");
  EXPECT_EQ(lido.at("url"), "https://voos.exemplo.com.br");
  EXPECT_FALSE(lido.contains("chave")) << "the key lives in the store or the key file";
  EXPECT_EQ(lido.at("mini_xy"), Json::array({60, 80}));

  auto voo = voo_de_teste();
  voo->salvar();
  const fs::path arq_voo = pasta_cfg / L"voo_em_andamento.json";
  ASSERT_TRUE(fs::exists(arq_voo));
  EXPECT_EQ(Json::parse(ler_bytes(arq_voo)).at("info").at("numero"), "RZD 1");

  // Written in binary: the indented config has line breaks, none of them CRLF.
  const std::string texto_cfg = ler_bytes(arq_cfg);
  EXPECT_NE(texto_cfg.find('\n'), std::string::npos);
  EXPECT_EQ(texto_cfg.find('\r'), std::string::npos) << texto_cfg;
  EXPECT_EQ(ler_bytes(arq_voo).find('\r'), std::string::npos);
  EXPECT_EQ(texto_cfg.find("chave-do-piloto"), std::string::npos) << "the key stays out";

  // The key file, where no credential store answers, beside the config.
  const darevuze::site::RegistroChave registro{"chave-do-piloto", 1741359600.5};
  darevuze::site::gravar_arquivo_chave(darevuze::site::ARQ_CHAVE(), registro);
  EXPECT_EQ(darevuze::site::ARQ_CHAVE(), pasta_cfg / L"chave.dat");
  EXPECT_EQ(darevuze::site::ler_arquivo_chave(darevuze::site::ARQ_CHAVE()), registro);
  EXPECT_EQ(ler_bytes(darevuze::site::ARQ_CHAVE()).find('\r'), std::string::npos);
}

// A failure names the folder in UTF-8, as the window shows it.
TEST_P(PastaDoUsuario, ErroNomeiaAPastaEmUtf8) {
  const CasoUsuario& c = GetParam();
  const fs::path usuario = raiz.caminho() / c.pasta;
  const fs::path appdata = usuario / L"AppData" / L"Roaming";
  Ambiente perfil(L"USERPROFILE", usuario.wstring());
  Ambiente dados(L"APPDATA",
                 c.com_appdata ? std::optional<std::wstring>(appdata.wstring()) : std::nullopt);
  // A file where the folder should be.
  gravar_bytes(darevuze::site::PASTA_CFG(), "não é pasta");
  try {
    darevuze::site::salvar_cfg(Json{{"login", "ZIV001"}});
    ADD_FAILURE() << "salvar_cfg deveria falhar";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(utf8(darevuze::site::PASTA_CFG())), std::string::npos)
        << e.what();
  }
  try {
    darevuze::gravar_atomico(darevuze::site::ARQ_VOO(), "{}");
    ADD_FAILURE() << "gravar_atomico deveria falhar";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(utf8(darevuze::site::PASTA_CFG())), std::string::npos)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Tabela, PastaDoUsuario,
                         ::testing::Values(CasoUsuario{"joao_appdata", L"Jo\u00e3o", true},
                                           CasoUsuario{"joao_so_perfil", L"Jo\u00e3o", false},
                                           // Outside every Western code page.
                                           CasoUsuario{"cirilico_e_kanji",
                                                       L"\u0418\u0432\u0430\u043d \u5c71\u7530",
                                                       true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// No config of our own yet: the predecessor's, beside it, is read and never written.
TEST(PastaAnterior, ConfigDoAntecessorEhLidaENuncaEscrita) {
  PastaTemporaria raiz;
  const fs::path appdata = raiz.caminho() / L"Jo\u00e3o" / L"AppData" / L"Roaming";
  Ambiente dados(L"APPDATA", appdata.wstring());
  const fs::path anterior = appdata / L"Ridiviri" / L"config.json";
  const std::string texto_anterior =
      "{\n \"url\": \"https://voos.exemplo.com.br\",\n \"login\": \"ZIV002\",\n \"mini\": true\n}";
  gravar_bytes(anterior, texto_anterior);

  Json cfg = darevuze::site::ler_cfg();
  EXPECT_EQ(cfg.at("login"), "ZIV002");
  EXPECT_EQ(cfg.at("url"), "https://voos.exemplo.com.br");
  EXPECT_EQ(cfg.at("mini"), true);
  cfg["mini"] = false;
  darevuze::site::salvar_cfg(cfg);

  EXPECT_EQ(ler_bytes(anterior), texto_anterior);
  const Json novo = Json::parse(ler_bytes(appdata / L"Darevuze" / L"config.json"));
  EXPECT_EQ(novo.at("login"), "ZIV002");
  EXPECT_EQ(novo.at("mini"), false);
  EXPECT_EQ(darevuze::site::ler_cfg().at("mini"), false) << "our own file wins from now on";
}

class ArquivoDeRetomada : public ::testing::Test {
 protected:
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / L"voo_em_andamento.json";
};

// Each save replaces the file before it: write a temporary sibling, flush, rename over.
TEST_F(ArquivoDeRetomada, CadaGravacaoSubstituiAAnterior) {
  gravar_bytes(arq, "{\"velho\": true}");
  auto voo = voo_de_teste(arq);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    {
      std::lock_guard lk(voo->trava);
      voo->enviados_ev = i;
    }
    voo->salvar();
    const Json registro = Json::parse(ler_bytes(arq));
    EXPECT_EQ(registro.at("enviados_ev"), i);
    EXPECT_FALSE(registro.contains("velho"));
    EXPECT_TRUE(darevuze::temporarios(arq).empty());
    EXPECT_EQ(nomes_em(pasta.caminho()), std::vector<std::wstring>{L"voo_em_andamento.json"});
  }
}

// A handle on the old file, as another program reading it holds one (without
// sharing its deletion, as Windows programs usually open files).
HANDLE abrir_como_outro_programa(const fs::path& arq) {
  return CreateFileW(arq.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// While another program holds the old file, Windows refuses to rename over it.
// A reader that lets go soon (an antivirus scan, a backup) only delays the save.
TEST_F(ArquivoDeRetomada, ArquivoLidoPorOutroProgramaPorInstantesAtrasaASubstituicao) {
  const std::string novo = "{\"enviados_ev\": 2}";
  gravar_bytes(arq, "{\"enviados_ev\": 1}");
  HANDLE h = abrir_como_outro_programa(arq);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The other program lets go only once the new text lies whole in the
  // temporary file, that is once the writer has come to the replacement, which
  // the held file refuses: the save can only end by trying again.
  bool viu_o_temporario = false;
  std::string antes_de_soltar;
  std::thread outro([&] {
    std::error_code ec;
    // Bounded so that a writer that never gets there fails the test, not hangs it.
    for (int i = 0; i < 20000 && !viu_o_temporario; ++i) {
      for (const auto& tmp : darevuze::temporarios(arq))
        viu_o_temporario = viu_o_temporario || (fs::file_size(tmp, ec) == novo.size() && !ec);
      if (!viu_o_temporario) Sleep(1);
    }
    try {
      antes_de_soltar = ler_bytes(arq);
    } catch (const std::exception& e) {
      antes_de_soltar = e.what();
    }
    CloseHandle(h);
  });
  EXPECT_NO_THROW(darevuze::gravar_atomico(arq, novo));
  outro.join();
  EXPECT_TRUE(viu_o_temporario);
  EXPECT_EQ(antes_de_soltar, "{\"enviados_ev\": 1}") << "replaced while still held";
  EXPECT_EQ(ler_bytes(arq), novo);
  EXPECT_TRUE(darevuze::temporarios(arq).empty());
}

// One that keeps it makes the save fail: the message says why, the old file
// stays whole, no temporary file is left, and the next save after the file is let go
// succeeds.
TEST_F(ArquivoDeRetomada, ArquivoPresoPorOutroProgramaNaoSeCorrompe) {
  const std::string velho = "{\"enviados_ev\": 1}";
  gravar_bytes(arq, velho);
  HANDLE h = abrir_como_outro_programa(arq);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  try {
    darevuze::gravar_atomico(arq, "{\"enviados_ev\": 2}");
    ADD_FAILURE() << "a substituição deveria falhar com o arquivo aberto";
  } catch (const std::runtime_error& e) {
    // Windows says "access denied" or "sharing violation", depending on the holder.
    const std::string msg = e.what();
    EXPECT_EQ(msg.rfind("não consegui substituir " + utf8(arq) + " (", 0), 0u) << msg;
    EXPECT_NE(msg.find("em uso"), std::string::npos) << msg;
  }
  CloseHandle(h);
  EXPECT_EQ(ler_bytes(arq), velho);
  EXPECT_TRUE(darevuze::temporarios(arq).empty());
  darevuze::gravar_atomico(arq, "{\"enviados_ev\": 2}");
  EXPECT_EQ(ler_bytes(arq), "{\"enviados_ev\": 2}");
}

// Text with line breaks goes to disk byte for byte.
TEST_F(ArquivoDeRetomada, QuebrasDeLinhaSemCR) {
  const std::string texto = "{\n \"a\": \"b\\nc\"\n}\n";
  darevuze::gravar_atomico(arq, texto);
  EXPECT_EQ(ler_bytes(arq), texto);
}

}  // namespace
