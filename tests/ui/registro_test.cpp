// The log page's tools and what support gets: the log on disk without secrets,
// the support package searched for the key and the password, the box after a
// run that did not end cleanly, and the cost line during a flight.

#include <unzip.h>
#ifdef _WIN32
#include <iowin32.h>
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <map>

#include "apoio.h"
#include "base/registro_disco.h"
#include "site/pastas.h"
#include "sources/processos_sim.h"
#include "tests/comum/pasta_temporaria.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/pacote_suporte.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

namespace fs = std::filesystem;

// Opens the app in a test window against a scripted site and reads what reaches the log page, the
// log file, the support package and the recorded dialogs. Replies and config go in first, because
// the app connects by itself with the stored key as soon as it opens; the tests then wait for the
// session's profile before they look. CHAVE goes in as the stored key and SENHA as the typed
// password, so a plain text search for either one tells whether it got into an output. The flight
// tests play the worker instead: they post messages to its queue and read the status line and the
// log.
const std::string CHAVE = "chave-secreta-7f3a9c";
const std::string SENHA = "senha-digitada-42";

// Every file of a zip, by name.
std::map<std::string, std::string> ler_zip(const fs::path& zip) {
  // The map sorts by name, so a caller can list the expected names alphabetically whatever order
  // the archive holds them in.
  std::map<std::string, std::string> r;
#ifdef _WIN32
  // The folder's name has an accent: wide-character paths.
  zlib_filefunc64_def io;
  fill_win32_filefunc64W(&io);
  unzFile z = unzOpen2_64(zip.c_str(), &io);
#else
  unzFile z = unzOpen64(zip.c_str());
#endif
  // An archive that does not open gives an empty map, and the caller's comparison of names then
  // fails with a readable message.
  if (!z) return r;
  for (int s = unzGoToFirstFile(z); s == UNZ_OK; s = unzGoToNextFile(z)) {
    char nome[512];
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(z, &info, nome, sizeof nome, nullptr, 0, nullptr, 0);
    // Sized from the entry's own header, so one read can take the whole entry. An entry that does
    // not open stays in the map with its bytes at zero.
    std::string dados(static_cast<std::size_t>(info.uncompressed_size), '\0');
    if (unzOpenCurrentFile(z) == UNZ_OK) {
      unzReadCurrentFile(z, dados.data(), static_cast<unsigned>(dados.size()));
      unzCloseCurrentFile(z);
    }
    r[nome] = dados;
  }
  unzClose(z);
  return r;
}

// Adds two ways of opening the window: one already connected with CHAVE, and one for tests that
// need their own options, such as a disk log or a run that ended badly.
class Registro : public Janela {
 protected:
  // A window connected with CHAVE as the stored key.
  App& conectado_com_chave() {
    site.rota("GET /api/acars/eu", perfil());
    site.rota("GET /api/aeroportos", Json::array());
    gravar_cfg({{"url", site.url()}, {"chave", CHAVE}, {"login", "ZIV001"}});
    abrir();
    // A fatal ASSERT needs a function that returns void and this one returns a reference, so a
    // timeout is recorded here and the test goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->sessao().perfil().has_value(); }, 5000));
    return *app;
  }
  // Whatever the caller put in `dialogos` and `chaveiro` is replaced by the fixture's own, so
  // boxes are recorded instead of shown and the key store is the test's.
  App& abrir_com(OpcoesApp o) {
    o.dialogos = dialogos;
    o.chaveiro = loja;
    app = std::make_unique<App>(o);
    app->show();
    return *app;
  }
};

TEST_F(Registro, ChaveNuncaChegaAPaginaNemAoDisco) {
  site.rota("GET /api/acars/eu", perfil());
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}, {"chave", CHAVE}});
  OpcoesApp o;
  // The test keeps its own share of the disk log, to sync it and ask for its file after the app
  // has written.
  auto disco = std::make_shared<RegistroDisco>(site::PASTA_REGISTROS(), "2027-01-04-101500");
  o.registro_disco = disco;
  App& a = abrir_com(o);
  ESPERAR_QUE(a.sessao().perfil().has_value(), 5000);
  a.log(QString::fromStdString("Erro: o site recusou " + CHAVE + " em GET /api?chave=" + CHAVE));
  a.log(QString::fromStdString("Authorization: Bearer " + CHAVE));
  // Must come before the file is read: the lines logged just above might not be on disk yet.
  disco->sincronizar();
  const std::string arquivo = darevuze::teste::ler_arquivo(disco->arquivo());
  const std::string pagina = a.registro()->texto()->toPlainText().toStdString();
  // The same three checks run on both outputs. In the header line the whole value is masked, the
  // word Bearer included, hence "Authorization: ***" and not "Authorization: Bearer ***".
  for (const std::string* t : {&arquivo, &pagina}) {
    EXPECT_EQ(t->find(CHAVE), std::string::npos) << *t;
    EXPECT_NE(t->find("Erro: o site recusou ***"), std::string::npos) << *t;
    EXPECT_NE(t->find("Authorization: ***"), std::string::npos) << *t;
  }
  // The session's first lines, then the page's own lines with the date.
  EXPECT_NE(arquivo.find("  Darevuze 2.1\n"), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("  Qt "), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("  Telas: "), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("  Site: " + site.url() + "\n"), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("  Modo de teste: não\n"), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("  Conectado como ZIV001."), std::string::npos) << arquivo;
}

TEST_F(Registro, FalhaDoDiscoDitaUmaVezNaPagina) {
  App& a = abrir();
  a.aviso_registro("falha ao gravar em darevuze-x.log");
  a.aviso_registro("falha ao gravar em darevuze-x.log");
  int n = 0;
  // rfind(text, 0) == 0 holds only for a line that begins with the text; each such line adds 1, so
  // two equal warnings must still give 1.
  for (const auto& l : linhas_log()) n += l.rfind("Aviso: o registro em disco parou", 0) == 0;
  EXPECT_EQ(n, 1);
}

TEST_F(Registro, BotoesDaPagina) {
  App& a = abrir();
  a.log("linha para copiar");
  PaginaRegistro* p = a.registro();
  for (Botao* b : {p->bt_copiar(), p->bt_pasta(), p->bt_pacote()}) {
    ASSERT_TRUE(b);
    // A screen reader must read out the same words the button shows.
    EXPECT_EQ(b->accessibleName(), b->text());
  }
  EXPECT_EQ(p->bt_copiar()->text(), "Copiar");
  EXPECT_EQ(p->bt_pasta()->text(), "Abrir pasta de registros");
  EXPECT_EQ(p->bt_pacote()->text(), "Criar pacote para o suporte…");
  // Cleared first, so that the text compared below can only come from this click.
  QGuiApplication::clipboard()->clear();
  p->bt_copiar()->acionar();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), p->texto()->toPlainText());
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("linha para copiar"));
  // The package button asks where to write; giving up writes nothing.
  dialogos->arquivo.clear();
  p->bt_pacote()->acionar();
  ASSERT_FALSE(dialogos->caixas.empty());
  // The file box is still the last one recorded: giving up brings neither a success box nor an
  // error box after it.
  EXPECT_EQ(dialogos->caixas.back().tipo, "arquivo");
  EXPECT_EQ(dialogos->caixas.back().texto, "Criar pacote para o suporte");
}

TEST_F(Registro, PacoteTemOQueOSuportePedeSemChaveNemSenha) {
  App& a = conectado_com_chave();
  // The password is in no config file. The login field is where the app can learn it, and the raw
  // session files below must come out without it.
  a.tela_login()->campo_senha()->setText(QString::fromStdString(SENHA));
  const fs::path pasta = pasta_cfg();
  // Four sessions, the last three of which go; one written raw, as an older
  // version would have left it, with both secrets in it.
  for (int i = 1; i <= 4; ++i) {
    fs::create_directories(pasta / "registros");
    std::ofstream(pasta / "registros" / ("darevuze-2027-01-0" + std::to_string(i) + "-080000.log"))
        << "sessão " << i << "\nErro: " << CHAVE << " / " << SENHA << "\n";
  }
  fs::create_directories(pasta / "falhas");
  std::ofstream(pasta / "falhas" / "falha-2027-01-01-080000.txt") << "antiga";
  std::ofstream(pasta / "falhas" / "falha-2027-01-03-080000.txt") << "Sinal: 11\n" << CHAVE << "\n";
  // The dump of the newer crash holds the key too. It is left out of the package altogether, while
  // the text report beside it goes in masked.
  std::ofstream(pasta / "falhas" / "falha-2027-01-03-080000.dmp") << "MDMP " << CHAVE;
  std::ofstream(site::ARQ_VOO()) << R"({"url":"x","chave":")" << CHAVE << R"(","rastreador":{}})";
  // The only error line this test logs; the diagnosis must have a last site error to show.
  a.log("Erro: recusado (HTTP 500)");

  const fs::path zip = fs::path(pasta_cfg()) / "suporte.zip";
  // Through UTF-16, because the folder's name may have an accent and a narrow path depends on the
  // system's encoding.
  dialogos->arquivo = QString::fromStdU16String(zip.u16string());
  ASSERT_TRUE(a.criar_pacote());
  const auto arquivos = ler_zip(zip);
  std::vector<std::string> nomes;
  for (const auto& [nome, _] : arquivos) nomes.push_back(nome);
  // Of the sessions 01 to 04 the package takes 02, 03 and 04; of the crashes of the 1st and the
  // 3rd, only the later.
  EXPECT_EQ(nomes, (std::vector<std::string>{
                       "diagnostico.txt", "falhas/falha-2027-01-03-080000.txt",
                       "registros/darevuze-2027-01-02-080000.log",
                       "registros/darevuze-2027-01-03-080000.log",
                       "registros/darevuze-2027-01-04-080000.log", "voo_em_andamento.json"}));
  for (const auto& [nome, conteudo] : arquivos) {
    SCOPED_TRACE(nome);
    // An empty entry would pass both searches below and prove nothing.
    EXPECT_FALSE(conteudo.empty());
    EXPECT_EQ(conteudo.find(CHAVE), std::string::npos) << conteudo;
    EXPECT_EQ(conteudo.find(SENHA), std::string::npos) << conteudo;
  }
  const std::string& d = arquivos.at("diagnostico.txt");
  for (const char* parte : {"Darevuze 2.1", "Sistema: ", "Qt ", "Telas: ", "SimConnect.dll: ",
                            "Simulador: ", "Darevuze como administrador: ", "Espaço livre nela: ",
                            "config.json (sem a chave):", "\"login\": \"ZIV001\""})
    EXPECT_NE(d.find(parte), std::string::npos) << parte << "\n" << d;
  EXPECT_NE(d.find("Site: " + site.url()), std::string::npos) << d;
  EXPECT_NE(d.find("Último erro do site: "), std::string::npos) << d;
  EXPECT_NE(arquivos.at("voo_em_andamento.json").find("\"rastreador\""), std::string::npos);
  EXPECT_EQ(dialogos->caixas.back().tipo, "info");
}

TEST_F(Registro, PacoteNumaPastaQueNaoExisteDizOErro) {
  App& a = abrir();
  dialogos->arquivo =
      QString::fromStdU16String((pasta_cfg() / "nao" / "existe" / "p.zip").u16string());
  // Missing parent folders make the write fail: the call returns false and the pilot gets an error
  // box.
  EXPECT_FALSE(a.criar_pacote());
  ASSERT_FALSE(dialogos->caixas.empty());
  EXPECT_EQ(dialogos->caixas.back().tipo, "erro");
}

TEST_F(Registro, CaixaDaQuedaAntesDaPerguntaDeRetomada) {
  struct Caso {
    const char* nome;
    bool voo_salvo, relatorio;
  };
  // The two flags are opposite in each case, so a sentence tied to the wrong flag fails.
  for (const Caso& c : {Caso{"sem voo salvo, com relatório", false, true},
                        Caso{"com voo salvo, sem relatório", true, false}}) {
    SCOPED_TRACE(c.nome);
    dialogos->caixas.clear();
    site.rota("GET /api/acars/eu", perfil());
    site.rota("GET /api/aeroportos", Json::array());
    gravar_cfg({{"url", site.url()}, {"chave", CHAVE}});
    std::ofstream(site::ARQ_EXECUCAO()) << "em execução\n";
    if (c.relatorio) {
      fs::create_directories(site::PASTA_FALHAS());
      std::ofstream(site::PASTA_FALHAS() / "falha-2099-01-01-000000.txt") << "Sinal: 11\n";
    }
    if (c.voo_salvo) std::ofstream(site::ARQ_VOO()) << "{}";
    OpcoesApp o;
    o.queda_anterior = true;
    o.queda_com_relatorio = c.relatorio;
    App& a = abrir_com(o);
    ESPERAR_QUE(!dialogos->caixas.empty(), 5000);
    const std::string t = dialogos->caixas[0].texto;
    EXPECT_EQ(dialogos->caixas[0].tipo, "info");
    EXPECT_EQ(t.rfind("O Darevuze fechou de forma inesperada", 0), 0u) << t;
    // Both sides are booleans: the sentence must be there exactly when the case has a report.
    EXPECT_EQ(t.find("relatório da falha foi guardado") != std::string::npos, c.relatorio) << t;
    EXPECT_EQ(t.find("Seu voo está salvo") != std::string::npos, c.voo_salvo) << t;
    // The connect (and its resume check) comes after the box.
    EXPECT_FALSE(a.sessao().perfil().has_value());
    ESPERAR_QUE(a.sessao().perfil().has_value(), 5000);
    // Ends this run before the next case opens its own; `a` must not be used after this.
    app.reset();
  }
}

TEST_F(Registro, SemQuedaNenhumaCaixa) {
  conectado_com_chave();
  // The boxes are counted after this wait, so one that came late would still be seen.
  esperar_bomba(2);
  EXPECT_TRUE(dialogos->caixas.empty());
}

TEST_F(Registro, CustoDoProgramaSoDuranteOVoo) {
  App& a = abrir();
  EXPECT_TRUE(a.registro()->rotulo_custo()->isHidden());
  voo_parado(a);
  // The first reading is the base; the next one (the timer's, 10 s later) shows.
  a._medir_custo(true);
  const QString t = a.registro()->rotulo_custo()->text();
  // Only the fixed words are compared, since the CPU and memory figures change from run to run.
  EXPECT_TRUE(t.startsWith("Darevuze: ") && t.contains(" % da CPU, ") && t.endsWith(" MB"))
      << t.toStdString();
  EXPECT_FALSE(a.registro()->rotulo_custo()->isHidden());
  a.controle()._fim_voo();
  EXPECT_TRUE(a.registro()->rotulo_custo()->isHidden());
}

// The worker's word that the simulator runs as administrator: the status line
// says it in red for as long as it lasts, the log once.
TEST_F(Registro, SimuladorComoAdministradorNaLinhaDeStatusEUmaVezNoLog) {
  App& a = abrir();
  auto saida = std::make_shared<voo::FilaMensagens>();
  voo_parado(a, saida);
  const std::string msg = fontes::SIM_ADMINISTRADOR;
  // The test stands in for the worker. Three equal messages leave one text in the status line and
  // must leave one line in the log.
  for (int i = 0; i < 3; ++i) saida->por({"sim", Json{{"instalacao", msg}}});
  ESPERAR_IGUAL(a.rotulo_sim()->text(), QString::fromStdString("●  Simulador: " + msg), 3000);
  EXPECT_EQ(cor_de(a.rotulo_sim()), VERMELHO);
  esperar_bomba();
  int n = 0;
  for (const auto& l : linhas_log()) n += l == "Erro: " + msg;
  EXPECT_EQ(n, 1);
  a.controle()._fim_voo();
}

// A simulator not running: the status line waits, the log says it once until
// the simulator is seen, and again after it is lost.
TEST_F(Registro, SimuladorFechadoUmaVezNoLogAteSerVisto) {
  App& a = abrir();
  auto saida = std::make_shared<voo::FilaMensagens>();
  voo_parado(a, saida);
  const std::string linha =
      "O simulador não está aberto (ou ainda não responde); o Darevuze tenta de novo a cada 5 s.";
  auto vezes = [&] {
    int n = 0;
    for (const auto& l : linhas_log()) n += l == linha;
    return n;
  };
  // Three "not seen" in a row are one wait and log once. The true and false further down start a
  // second wait, so the count goes from 1 to 2.
  for (const Json& v : {Json(false), Json(false), Json(false)}) saida->por({"sim", v});
  ESPERAR_IGUAL(a.rotulo_sim()->text(), QString("●  Simulador: aguardando o MSFS…"), 3000);
  esperar_bomba();
  EXPECT_EQ(vezes(), 1);
  saida->por({"sim", true});
  saida->por({"sim", false});
  esperar_bomba(2);
  EXPECT_EQ(vezes(), 2);
  a.controle()._fim_voo();
}

}  // namespace
}  // namespace darevuze::ui::teste
