// The pilot's folder and files are the pilot's alone whatever the umask: the
// folder 0700; config.json and the key file 0600. Windows keeps no mode bits (the profile folder's
// permissions do it).

#ifndef _WIN32
#include <sys/stat.h>

#include "apoio.h"
#include "site/arquivo_chave.h"
#include "tests/comum/chaveiro_falso.h"

namespace darevuze::ui::teste {
namespace {

namespace fs = std::filesystem;

fs::perms modo(const fs::path& p) {
  return fs::status(p).permissions() & fs::perms::all;
}

class ModosArquivos : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    umask_ = ::umask(022);
  }
  void TearDown() override {
    Janela::TearDown();
    ::umask(umask_);
  }
  mode_t umask_ = 0;
};

TEST_F(ModosArquivos, PastaEArquivosSoDoUsuario) {
  struct Caso {
    const char* nome;
    bool pasta_antiga;  // left 0755 / 0644 by an older version
  };
  for (const Caso c : {Caso{"pasta nova", false}, Caso{"pasta de uma versão antiga", true}}) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(pasta_cfg());
    if (c.pasta_antiga) {
      gravar_cfg({{"url", site.url()}, {"login", "ZIV001"}});
      ASSERT_EQ(modo(pasta_cfg()), fs::perms(0755));
      ASSERT_EQ(modo(pasta_cfg() / "config.json"), fs::perms(0644));
    }
    site.rota("POST /api/acars-entrar", Json{{"chave", "chave-nova"}});
    site.rota("GET /api/acars/eu", perfil());
    site.rota("GET /api/aeroportos", Json::array());
    loja->entrada.reset();
    loja->modo = darevuze::teste::ChaveiroFalso::Modo::falha;
    abrir();
    if (!c.pasta_antiga) {
      // A new pilot: the address typed in the settings is the first write.
      app->configuracoes();
      app->dialogo_config()->campo_url()->setText(QString::fromStdString(site.url()));
      app->dialogo_config()->salvar();
    }
    app->tela_login()->campo_login()->setText("ZIV001");
    app->tela_login()->campo_senha()->setText("s");
    app->tela_login()->entrar();
    ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
    const fs::path chave = site::ARQ_CHAVE();
    ESPERAR_QUE(fs::exists(chave), 3000);

    EXPECT_EQ(modo(pasta_cfg()), fs::perms::owner_all);
    // The logbook's own test covers diario.sqlite and its side files.
    for (const char* nome : {"config.json", "chave.dat"}) {
      SCOPED_TRACE(nome);
      EXPECT_EQ(modo(pasta_cfg() / nome), fs::perms::owner_read | fs::perms::owner_write);
    }
    // Where the key is kept, said once in the log.
    int avisos = 0;
    for (const auto& l : linhas_log())
      avisos += l ==
                "O cofre de senhas do sistema não guardou a chave de acesso: ela ficou no "
                "arquivo " +
                    chave.string() + ", que só este usuário pode ler.";
    EXPECT_EQ(avisos, 1);
    app.reset();
  }
}

}  // namespace
}  // namespace darevuze::ui::teste
#endif
