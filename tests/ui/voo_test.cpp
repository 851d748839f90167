// Test flights flown from the window against the local airline site.

#include "flight/voo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "apoio.h"
#include "base/falha_disco.h"
#include "base/registro_disco.h"
#include "site/mensagens.h"
#include "site/pastas.h"
#include "site_local_apoio.h"
#include "tests/comum/disco_falho.h"
#include "tests/comum/pasta_temporaria.h"
#include "ui/aviso_pouso.h"
#include "ui/kit/barra.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_voo.h"

namespace darevuze::ui::teste {
namespace {

class VooNaJanela : public ComSiteLocal {
 protected:
  void SetUp() override {
    ComSiteLocal::SetUp();
    // Two milliseconds a second: the four-minute flight takes about a second.
    // Held while `segurar` is set: a check of what a flight shows before its
    // readings cannot race a worker that flies on.
    voo_rel.ao_esperar = [segurar = segurar](double) {
      while (*segurar) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
  }
  void TearDown() override {
    *segurar = false;
    // The worker's last save must not outlive the test's folder.
    if (app && app->controle().voo()) {
      app->controle().voo()->parar.definir();
      app->controle().voo()->esperar_fim(10);
    }
    ComSiteLocal::TearDown();
  }

  // The window in test mode, signed in with a stored key, the profile loaded.
  // `novo`: a configuration written afresh (else the last run's files stay).
  // `com_disco`: the session's log also on disk, in `disco`.
  void abrir_conectado(bool novo = true, bool com_disco = false) {
    if (novo) {
      const std::string chave =
          site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste");
      gravar_cfg({{"url", servidor->url()}, {"chave", chave}});
    }
    OpcoesApp o;
    o.teste = true;
    o.dialogos = dialogos;
    o.relogio = &voo_rel;
    if (com_disco)
      o.registro_disco = disco =
          std::make_shared<RegistroDisco>(site::PASTA_REGISTROS(), "2027-01-04-101500");
    app = std::make_unique<App>(o);
    app->show();
    ESPERAR_QUE(app->sessao().perfil().has_value() && !app->sessao().aeroportos().empty(), 10000);
  }

  // In the order start, send, cancel. The tests expect {true, false, false} when idle, all false
  // while starting, {false, true, true} in flight and {false, false, true} while finishing.
  std::array<bool, 3> botoes() const {
    return {app->inicio()->bt_iniciar()->habilitado(), app->pagina_voo()->bt_enviar()->habilitado(),
            app->pagina_voo()->bt_cancelar()->habilitado()};
  }

  std::shared_ptr<RegistroDisco> disco;
  std::shared_ptr<std::atomic<bool>> segurar = std::make_shared<std::atomic<bool>>(false);
  // Worker threads may read their clock after the window gave up on them.
  RelogioVirtual& voo_rel = *new RelogioVirtual;
};

// A cursor made from a block sits at its start, where charFormat() gives the format of the first
// character, so this tells the colour a line opens with.
QColor cor_do_bloco(const QTextBlock& b) {
  return QTextCursor(b).charFormat().foreground().color();
}

// Landing notices are windows of their own, not children of the main window.
QList<AvisoPouso*> avisos_abertos() {
  // topLevelWidgets() also lists hidden windows, so a notice counts until it is destroyed, not
  // just until it is off the screen.
  QList<AvisoPouso*> r;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<AvisoPouso*>(w)) r << a;
  return r;
}

// The flight page is built when the flight starts, after the lifecycle has set
// the buttons for it: a page built then must show them.
TEST_F(VooNaJanela, PaginaDoVooMontadaNoInicioDoVooTemOsBotoesDoMomento) {
  // The page has no meta-object of its own: findChildren<PaginaVoo*> would match any widget.
  const auto paginas_voo = [this] {
    int n = 0;
    for (QWidget* w : app->findChildren<QWidget*>()) n += dynamic_cast<PaginaVoo*>(w) != nullptr;
    return n;
  };
  abrir_conectado();
  // This count must come before any call to pagina_voo() or botoes(): the next test gets a page
  // from pagina_voo() before its flight, so such a call would spoil the zero.
  EXPECT_EQ(paginas_voo(), 0) << "montada antes de um voo";
  // With no flight listed there is nothing to start; ending here avoids waiting out the timeout
  // below.
  ASSERT_GT(app->inicio()->tabela()->linhas(), 0);
  QTest::mouseClick(app->inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(app->controle().voo() != nullptr, 10000);
  EXPECT_EQ(paginas_voo(), 1);
  EXPECT_EQ(app->pagina_atual(), "voo");
  EXPECT_EQ(botoes(), (std::array{false, true, true}));
}

TEST_F(VooNaJanela, DoInicioANotaComUmAvisoDePouso) {
  abrir_conectado();
  App& a = *app;
  PaginaVoo& p = *a.pagina_voo();
  EXPECT_EQ(botoes(), (std::array{true, false, false}));
  ASSERT_GT(a.inicio()->tabela()->linhas(), 0);

  *segurar = true;
  QTest::mouseClick(a.inicio()->bt_iniciar(), Qt::LeftButton);
  EXPECT_EQ(botoes(), (std::array{false, false, false})) << "starting";
  ESPERAR_QUE(a.controle().voo() != nullptr, 10000);
  EXPECT_EQ(botoes(), (std::array{false, true, true})) << "in progress";
  EXPECT_EQ(a.pagina_atual(), "voo");
  const std::string numero = a.controle().info_voo()["numero"],
                    origem = a.controle().info_voo()["origem"],
                    destino = a.controle().info_voo()["destino"];
  EXPECT_EQ(p.lbl_voo_tit()->text().toStdString(), numero + "   " + origem + " → " + destino);
  EXPECT_TRUE(p.lbl_voo_sub()->text().contains("· partida prevista "))
      << p.lbl_voo_sub()->text().toStdString();
  EXPECT_EQ(p.lbl_toque()->text(), "Pouso: —");
  EXPECT_TRUE(no_log("Voo " + numero + " iniciado (nº " +
                     site::texto_id(a.controle().voo()->voo_id) + "). Bom voo!"));
  *segurar = false;

  // The mini panel opened during the flight shows it at once.
  QTest::mouseClick(a.menu()->bt_mini(), Qt::LeftButton);
  ASSERT_TRUE(a.mini());
  EXPECT_EQ(a.mini()->titulo()->text().toStdString(), numero + "  " + origem + "→" + destino);

  ESPERAR_QUE(no_log("Pouso com -185 fpm (Suave)."), 30000);
  const auto avisos = avisos_abertos();
  ASSERT_EQ(avisos.size(), 1);
  AvisoPouso* aviso = avisos[0];
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_EQ(aviso->taxa()->text(), "-185 fpm");
  EXPECT_EQ(aviso->classe()->text(), "Suave");
  EXPECT_EQ(aviso->cor(), VERDE);
  const QRect tela = a.screen()->geometry();
  EXPECT_EQ(aviso->y(), tela.y() + 60);
  EXPECT_EQ(aviso->x(), tela.x() + tela.width() / 2 - aviso->width() / 2);
  QTest::mouseClick(aviso, Qt::LeftButton);
  ESPERAR_QUE(avisos_abertos().isEmpty(), 3000);

  ESPERAR_IGUAL(p.lbl_toque()->text(), QString("Pouso: -185 fpm · Suave"), 5000);
  EXPECT_EQ(cor_de(p.lbl_toque()), VERDE);
  EXPECT_TRUE(a.mini()->nota()->text().endsWith(" · pouso -185 fpm"))
      << a.mini()->nota()->text().toStdString();
  ESPERAR_IGUAL(p.lbl_fase()->text(), QString("Chegada"), 30000);
  EXPECT_EQ(p.lbl_fase()->property("fundo").toString(), AMARELO);
  EXPECT_EQ(cor_de(p.lbl_fase()), ESCURO);
  EXPECT_EQ(p.faixa()->fase(), "Chegada");
  EXPECT_EQ(p.lbl_nota()->text(), "100");
  EXPECT_EQ(cor_de(p.lbl_nota()), VERDE);
  EXPECT_EQ(p.valor("eta")->text(), "—") << "no arrival estimate after the arrival";
  EXPECT_DOUBLE_EQ(p.barra()->valor(), 1.0);

  // Occurrences: the worker's lines in order, alerts in red.
  const QString ev = p.txt_ev()->toPlainText();
  EXPECT_TRUE(ev.contains("  • Toque com 185 fpm")) << ev.toStdString();
  a._novo_evento("⚠ Linha de alerta");
  const QTextDocument* doc = p.txt_ev()->document();
  EXPECT_EQ(cor_do_bloco(doc->lastBlock()), QColor(VERMELHO));
  EXPECT_EQ(cor_do_bloco(doc->lastBlock().previous()), QColor(TEXTO));

  p.e_coment()->setText("Pouso suave em SBRJ.");
  QTest::mouseClick(p.bt_enviar(), Qt::LeftButton);
  EXPECT_EQ(botoes(), (std::array{false, false, true})) << "finishing";
  ESPERAR_QUE(a.controle().voo() == nullptr, 15000);
  EXPECT_EQ(botoes(), (std::array{true, false, false}));
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "info");
  EXPECT_EQ(dialogos->caixas[0].texto,
            "Voo enviado! Nota 100 — APROVADO ✔\n• Pouso a -185 fpm, sem penalidade.");
  EXPECT_EQ(a.pagina_atual(), "historico");
  EXPECT_EQ(p.lbl_voo_tit()->text(), "Nenhum voo em andamento");
  EXPECT_EQ(p.lbl_fase()->text(), "—");
  EXPECT_EQ(p.lbl_fase()->property("fundo").toString(), "#EFE6DA");
  EXPECT_EQ(a.rotulo_sim()->text(), "●  Simulador: —");
  EXPECT_EQ(a.mini()->selo()->text(), "sem voo");
  EXPECT_EQ(a.mini()->celula("alt")->text(), "—");
  EXPECT_EQ(p.e_coment()->text(), "") << "a sent comment belongs to its flight";
  EXPECT_FALSE(std::filesystem::exists(site::ARQ_VOO()));
  int avisos_no_log = 0;
  for (const auto& l : linhas_log()) avisos_no_log += l.rfind("Pouso com ", 0) == 0;
  EXPECT_EQ(avisos_no_log, 1);
}

// The second flight of a session starts clean: no comment of the first one to
// send with its report, no figures, list or grade of the first one on its page.
TEST_F(VooNaJanela, SegundoVooComecaLimpo) {
  abrir_conectado();
  App& a = *app;
  PaginaVoo& p = *a.pagina_voo();
  ASSERT_GT(a.inicio()->tabela()->linhas(), 1) << "two reservations to fly";
  QTest::mouseClick(a.inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(a.controle().voo() != nullptr, 10000);
  const std::string primeiro = a.controle().info_voo()["numero"];
  const Json reserva = a.controle().info_voo()["reserva_id"];
  ESPERAR_IGUAL(p.lbl_fase()->text(), QString("Chegada"), 30000);
  p.e_coment()->setText("Voo de teste, pouso suave");
  QTest::mouseClick(p.bt_enviar(), Qt::LeftButton);
  ESPERAR_QUE(a.controle().voo() == nullptr, 15000);

  // Ended: the idle page, and the grade until the next flight.
  EXPECT_EQ(p.e_coment()->text(), "");
  for (const char* chave : {"alt", "vs", "tempo", "dist", "usado", "eta"})
    EXPECT_EQ(p.valor(chave)->text(), "—") << chave;
  EXPECT_EQ(p.lbl_prog()->text(), "");
  EXPECT_DOUBLE_EQ(p.barra()->valor(), 0.0);
  EXPECT_EQ(p.lbl_nota()->text(), "—");
  EXPECT_EQ(p.lbl_toque()->text(), "Pouso: —");
  EXPECT_EQ(p.txt_ev()->toPlainText(), "");
  EXPECT_EQ(p.faixa()->fase(), std::nullopt);
  EXPECT_FALSE(p.lbl_resultado()->isHidden());
  EXPECT_EQ(p.lbl_resultado()->text().toStdString().rfind(
                "Último voo (" + primeiro + "): nota 100 — Aprovado", 0),
            0u)
      << p.lbl_resultado()->text().toStdString();
  EXPECT_EQ(cor_de(p.lbl_resultado()), VERDE);

  // A comment typed while idle does not ride on the next flight either.
  p.e_coment()->setText("sobra");
  // The reservations reloaded after the report: the flown one is gone.
  const auto voada = [&] {
    for (const auto& r : a.sessao().reservas())
      if (site::texto_id(r.id) == site::texto_id(reserva)) return true;
    return false;
  };
  ESPERAR_QUE(!voada() && a.inicio()->_reserva_sel().has_value(), 10000);
  *segurar = true;
  QTest::mouseClick(a.inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(a.controle().voo() != nullptr, 10000);
  EXPECT_NE(a.controle().info_voo()["numero"], primeiro);
  EXPECT_EQ(p.e_coment()->text(), "");
  EXPECT_TRUE(p.lbl_resultado()->isHidden());
  // Its own figures at once, from zero, before any reading.
  EXPECT_EQ(p.valor("tempo")->text(), "0h00");
  EXPECT_EQ(p.valor("dist")->text(), "0 nm");
  EXPECT_EQ(p.lbl_nota()->text(), "100");
  EXPECT_FALSE(p.txt_ev()->toPlainText().contains("Toque com"));
  EXPECT_EQ(p.lbl_toque()->text(), "Pouso: —");
}

// The session log on disk holds the whole flight, dated, and never the key.
TEST_F(VooNaJanela, RegistroDaSessaoNoDiscoComOVooInteiroSemAChave) {
  abrir_conectado(true, true);
  const std::string chave = app->sessao().cfg_texto("chave");
  ASSERT_FALSE(chave.empty());
  QTest::mouseClick(app->inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(app->controle().voo() != nullptr, 10000);
  const std::string numero = app->controle().info_voo()["numero"];
  ESPERAR_IGUAL(app->pagina_voo()->lbl_fase()->text(), QString("Chegada"), 30000);
  QTest::mouseClick(app->pagina_voo()->bt_enviar(), Qt::LeftButton);
  ESPERAR_QUE(app->controle().voo() == nullptr, 15000);
  // A site error that carries the key, as a careless reply could.
  app->log(QString::fromStdString("Erro: chave " + chave + " recusada"));
  disco->sincronizar();
  const auto sessoes = sessoes_registro(site::PASTA_REGISTROS());
  ASSERT_EQ(sessoes.size(), 1u);
  const std::string t = darevuze::teste::ler_arquivo(sessoes[0]);
  EXPECT_EQ(t.find(chave), std::string::npos);
  for (const std::string& parte :
       {std::string("  Modo de teste: sim\n"), "  Voo " + numero + " iniciado (nº ",
        std::string("  Pouso com -185 fpm (Suave).\n"), std::string("  Voo enviado! Nota 100"),
        std::string("  Erro: chave *** recusada\n")})
    EXPECT_NE(t.find(parte), std::string::npos) << parte << "\n" << t;
  // Every line dated.
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);)
    EXPECT_TRUE(l.size() > 21 && l[4] == '-' && l[19] == ' ') << l;
}

// A resume file that cannot be written: the flight page says so in red and one
// box tells the pilot what it means; a save that works again clears the line.
TEST_F(VooNaJanela, VooSemSalvarNoDiscoAvisaOPilotoUmaVez) {
  abrir_conectado();
  darevuze::teste::DiscoFalho disco("voo_em_andamento");
  disco.falhar(OperacaoDisco::escrever, EIO, 1, true);
  QTest::mouseClick(app->inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(app->controle().voo() != nullptr, 10000);
  PaginaVoo& p = *app->pagina_voo();
  ESPERAR_QUE(p.lbl_disco()->isVisible(), 10000);
  const std::string motivo =
      "erro de leitura/gravação do disco (" + std::generic_category().message(EIO) + ")";
  EXPECT_EQ(p.lbl_disco()->text().toStdString(), "⚠ Voo não salvo no disco: " + motivo);
  EXPECT_EQ(cor_de(p.lbl_disco()), VERMELHO);
  // Several failed saves later, still one box.
  const auto falhas_no_log = [this] {
    int n = 0;
    for (const auto& l : linhas_log()) n += l.rfind("Não consegui salvar o voo no disco", 0) == 0;
    return n;
  };
  ESPERAR_QUE(falhas_no_log() >= 3, 10000);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto,
            "O Darevuze não consegue salvar este voo no disco (" + motivo +
                "): se o programa fechar, o voo não poderá ser retomado.");
  EXPECT_FALSE(std::filesystem::exists(site::ARQ_VOO()));

  disco.recuperar();
  ESPERAR_QUE(!p.lbl_disco()->isVisible(), 10000);
  EXPECT_TRUE(std::filesystem::exists(site::ARQ_VOO()));
  EXPECT_EQ(dialogos->caixas.size(), 1u);
}

// Closing mid-flight asks, keeps the file, and the next start offers to continue.
TEST_F(VooNaJanela, FecharNoMeioEVoltarNoMesmoVoo) {
  abrir_conectado();
  QTest::mouseClick(app->inicio()->bt_iniciar(), Qt::LeftButton);
  ESPERAR_QUE(app->controle().voo() != nullptr, 10000);
  // Copied, because the flight goes away with the window and the id is compared after the restart.
  const Json id = app->controle().voo()->voo_id;
  ESPERAR_QUE(std::filesystem::exists(site::ARQ_VOO()), 10000);

  // Only the first question has a queued answer. The second close() and the later offer to
  // continue rely on the test dialogs answering yes by default.
  dialogos->respostas = {false};
  EXPECT_FALSE(app->close()) << "no keeps the window";
  EXPECT_TRUE(app->isVisible());
  EXPECT_TRUE(app->close());
  ASSERT_EQ(dialogos->caixas.size(), 2u);
  EXPECT_EQ(dialogos->caixas[1].texto,
            "Há um voo em andamento. Fechar mesmo assim?\n\nO voo fica salvo: ao abrir o Darevuze "
            "de novo, ele "
            "oferece para continuar.");
  // The flight object is still there after close(), but its worker has ended, so nothing writes
  // the file while the next window reads it.
  EXPECT_TRUE(app->controle().voo()->terminou());
  app.reset();
  ASSERT_TRUE(std::filesystem::exists(site::ARQ_VOO()));

  // Emptied so that the count below covers the new window alone.
  dialogos->caixas.clear();
  abrir_conectado(false);
  ESPERAR_QUE(app->controle().voo() != nullptr, 5000);
  ASSERT_EQ(dialogos->caixas.size(), 1u);
  EXPECT_EQ(dialogos->caixas[0].texto.rfind("Há um voo salvo em andamento:\n\n", 0), 0u);
  // The same id shows that the saved flight was continued and not a new one started.
  EXPECT_EQ(app->controle().voo()->voo_id, id);
  EXPECT_TRUE(no_log("Voo retomado. Volte ao simulador — o Darevuze reconecta sozinho."));
  EXPECT_EQ(botoes(), (std::array{false, true, true}));

  // Cancelled: ended here at once, the file goes.
  dialogos->respostas = {true};
  QTest::mouseClick(app->pagina_voo()->bt_cancelar(), Qt::LeftButton);
  // No wait here: the click itself must end the flight and remove the file. Only the log line may
  // come later.
  EXPECT_EQ(app->controle().voo(), nullptr);
  EXPECT_EQ(botoes(), (std::array{true, false, false}));
  EXPECT_FALSE(std::filesystem::exists(site::ARQ_VOO()));
  ESPERAR_QUE(no_log("Voo cancelado."), 10000);
}

}  // namespace
}  // namespace darevuze::ui::teste
