/*
 * Drives the main window from outside: which screen opens, how menu, log, geometry and errors
 * behave, and how background work gets back to it. Settings are written before abrir, because the
 * stored key decides the first screen. Work goes in through em_thread, or a ready result goes
 * straight into the queue fila; a pump takes results out, runs their handlers and turns failures
 * into log lines, boxes, a sign-in message or a sign-out. A flight has a message queue of its own,
 * read by the same pump. Effects therefore come late, and the tests wait for them.
 */
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <stdexcept>

#include "apoio.h"
#include "flight/voo.h"
#include "site/config.h"
#include "sources/fontes.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/pagina_briefing.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

TEST_F(Janela, SemChaveAbreNoLoginSemChamarOSite) {
  // There is a login but no chave: the missing key sends the window to the sign-in screen, where
  // the known login is already filled in.
  gravar_cfg({{"url", site.url()}, {"login", "ZIV001"}});
  abrir();
  EXPECT_EQ(app->tela(), "login");
  EXPECT_EQ(app->tela_visivel(), app->tela_login());
  EXPECT_EQ(app->tela_login()->campo_login()->text(), "ZIV001");
  // Past the pump's first passes and the connect delay: still no call.
  esperar_bomba(3);
  esperar_tarefas();
  EXPECT_TRUE(site.pedidos().empty());
  EXPECT_FALSE(app->sessao().site());
  EXPECT_EQ(app->focusWidget(), app->tela_login()->campo_senha())
      << "login known: the password takes the focus";
}

TEST_F(Janela, SemLoginGuardadoOFocoVaiParaOLogin) {
  abrir();
  // The first pass of the pump comes after the login screen picks its field.
  esperar_bomba();
  EXPECT_EQ(app->focusWidget(), app->tela_login()->campo_login());
}

TEST_F(Janela, ComChaveAbreNaPrincipalEConectaDepoisDe300ms) {
  // Both routes go in before abrir, since the window connects by itself soon after opening.
  site.rota("GET /api/acars/eu", perfil());
  site.rota(
      "GET /api/aeroportos",
      Json::array({{{"icao", "SBGR"}, {"lat", -23.43}, {"lon", -46.47}, {"cidade", "São Paulo"}}}));
  gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
  QElapsedTimer relogio;
  // Started before the window is built, so a slow build can only lengthen the time measured and
  // the lower bound still holds.
  relogio.start();
  abrir();
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_EQ(app->tela_visivel(), app->tela_principal());
  EXPECT_EQ(app->rotulo_piloto()->text(), "Conectando…");
  EXPECT_TRUE(site.pedidos().empty()) << "no call while the window is built";

  ASSERT_TRUE(QTest::qWaitFor([&] { return site.contar("GET", "/api/acars/eu") == 1; }, 5000));
  EXPECT_GE(relogio.elapsed(), 300) << "the profile call waits 300 ms";
  ESPERAR_IGUAL(app->rotulo_piloto()->text(), QString("Ana Duarte  ·  ZIV001  ·  Primeira Oficial"),
                5000);
  EXPECT_EQ(site.pedidos().front().autorizacao, "Bearer chave-boa");
  EXPECT_TRUE(no_log("Conectado como ZIV001. 0 reservas."));
  ESPERAR_IGUAL(app->sessao().aeroportos().size(), std::size_t{1}, 5000);
  // An airport is stored in two maps under its code: the coordinates as a pair, latitude first,
  // and the city in aeroportos_info.
  EXPECT_DOUBLE_EQ(app->sessao().aeroportos().at("SBGR").first, -23.43);
  EXPECT_EQ(app->sessao().aeroportos_info().at("SBGR"), "São Paulo");

  // The airport table is fetched once; later connects ask for the profile only.
  app->sessao().conectar();
  ESPERAR_IGUAL(site.contar("GET", "/api/acars/eu"), 2, 5000);
  EXPECT_EQ(site.contar("GET", "/api/aeroportos"), 1);
}

TEST_F(Janela, FalhaDoPerfilMostraOErroEMantemConectando) {
  // The body is not JSON and has no erro field to quote, so the message is made from the status.
  site.rota("GET /api/acars/eu", Resposta{500, "<html>erro</html>"});
  site.rota("GET /api/aeroportos", Resposta{500, "{}"});
  gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
  abrir();
  ESPERAR_QUE(no_log("Erro: Erro 500 do site"), 5000);
  ESPERAR_IGUAL(dialogos->caixas.size(), std::size_t{1}, 5000);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto, "Erro 500 do site");
  EXPECT_EQ(app->rotulo_piloto()->text(), "Conectando…");
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_TRUE(app->sessao().aeroportos().empty());
  // A 500 says nothing against the key, so the key and the main screen stay; a 401 would take both
  // away.
  EXPECT_TRUE(app->sessao().tem_chave());
}

TEST_F(Janela, MarcasDoModoTeste) {
  // Title, menu, sign-in screen and log each word the mark differently. Comparing whole texts in
  // both modes also shows that the normal mode carries no trace of it.
  for (bool modo : {false, true}) {
    SCOPED_TRACE(modo ? "teste" : "normal");
    abrir(modo);
    EXPECT_EQ(app->windowTitle(),
              modo ? "Darevuze — Razurad Virtual [MODO TESTE]" : "Darevuze — Razurad Virtual");
    EXPECT_EQ(app->menu()->versao()->text(), modo ? "versão 2.1  ·  TESTE" : "versão 2.1");
    EXPECT_EQ(app->tela_login()->versao()->text(),
              modo ? "versão 2.1  ·  MODO TESTE" : "versão 2.1");
    ASSERT_FALSE(linhas_log().empty());
    EXPECT_EQ(linhas_log().front(),
              modo ? "Darevuze 2.1 — MODO TESTE (sem simulador)" : "Darevuze 2.1");
    EXPECT_EQ(app->size(), QSize(1120, 760));
    EXPECT_EQ(app->minimumSize(), QSize(980, 680));
    app.reset();
  }
}

TEST_F(Janela, LinhaDeLogLongaInteiraNoRegistroCortadaNoRodape) {
  abrir();
  std::string longa;
  // Numbers 0 to 9 give 9 characters each and 10 to 14 give 10, so 140 in all, over the limit of
  // 110. The cut falls right after "ação-nº11 ". ç, ã and º take two bytes each in UTF-8, so a cut
  // counted in bytes would land elsewhere.
  for (int i = 0; i < 15; ++i)
    longa += "ação-nº" + std::to_string(i) + " ";  // multi-byte characters
  ASSERT_GT(QString::fromStdString(longa).size(), 110);
  app->log(QString::fromStdString(longa));
  const auto linhas = linhas_log();
  EXPECT_EQ(linhas.back(), longa);
  const QString rodape = app->rotulo_ultimo_log()->text();
  // Cut where it says so, and whole in its tip.
  EXPECT_EQ(rodape, QString::fromStdString(longa).left(110) + "…");
  QWidget* rotulo = app->rotulo_ultimo_log();
  // A tip normally needs the cursor to rest on the label; sending the help event by hand shows it
  // without one.
  QHelpEvent dica(QEvent::ToolTip, QPoint(2, 2), rotulo->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(rotulo, &dica);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(longa));
  QToolTip::hideText();
  // Read from the widget because linhas_log leaves the time out: the raw line starts with hh:mm:ss
  // and two spaces.
  const QString com_hora = app->registro()->texto()->toPlainText().split('\n').back();
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d  ").match(com_hora).hasMatch())
      << com_hora.toStdString();

  // A line that fits must also clear the tip, or the long text would still be offered under the
  // short one.
  app->log("curta");
  EXPECT_EQ(app->rotulo_ultimo_log()->text(), "curta");
  EXPECT_EQ(app->rotulo_ultimo_log()->toolTip(), "");
}

// The sign-in screen carries no main screen; what is logged meanwhile is on the
// log page, in order, once the main screen is first shown.
TEST_F(Janela, TelaPrincipalMontadaAoSerMostradaComOQueFoiRegistrado) {
  abrir();
  // Logged while there is no log page to write on, so the lines have to be held until one is
  // built.
  app->log("primeira");
  app->log("segunda");
  esperar_bomba(2);
  EXPECT_EQ(app->tela_principal(), nullptr) << "built at the sign-in screen";

  // This link leads to the main screen without signing in, which is why that screen then offers
  // link_entrar.
  QTest::mouseClick(app->tela_login()->link_diario(), Qt::LeftButton);
  ASSERT_NE(app->tela_principal(), nullptr);
  EXPECT_EQ(app->tela_visivel(), app->tela_principal());
  EXPECT_EQ(app->pagina_atual(), "diario");
  EXPECT_TRUE(app->link_entrar()->isVisibleTo(app->tela_principal()));
  EXPECT_EQ(app->rotulo_ultimo_log()->text(), "segunda");
  // Logged after the build: held lines must come first and once each, with new ones following
  // them.
  app->log("terceira");
  const std::vector<std::string> esperadas = {"Darevuze 2.1", "primeira", "segunda", "terceira"};
  EXPECT_EQ(linhas_log(), esperadas);
}

// A page first asked for after the profile came still lists its reservations.
TEST_F(Janela, BriefingPedidoDepoisDoPerfilTemAsReservas) {
  // The profile is handled before pag_briefing is first called. No second one will come, so the
  // page has to fill its list from what the session already holds.
  conectado(perfil(Json::array({reserva(1, "ZAV100"), reserva(2, "ZAV200")})));
  QComboBox* combo = app->pag_briefing()->cb_brief();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_TRUE(combo->itemText(1).contains("ZAV200")) << combo->itemText(1).toStdString();
}

TEST_F(Janela, IrTrocaPaginaTituloEMenu) {
  abrir();
  EXPECT_EQ(app->pagina_atual(), "inicio");
  // For each page opened, the inner loop looks at the whole menu again, so the entry just left
  // must lose its colours and bold type while the new one gains them.
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    SCOPED_TRACE(chave.toStdString());
    QTest::mouseClick(app->menu()->item(chave), Qt::LeftButton);
    EXPECT_EQ(app->pagina_atual(), chave);
    EXPECT_EQ(app->rotulo_titulo()->text(), QString::fromUtf8(p.titulo));
    ASSERT_NE(app->quadro(chave), nullptr);
    EXPECT_TRUE(app->quadro(chave)->isVisibleTo(app->tela_principal()));
    for (const auto& o : PAGINAS) {
      QAbstractButton* it = app->menu()->item(QString::fromUtf8(o.chave));
      const bool atual = QString::fromUtf8(o.chave) == chave;
      EXPECT_EQ(it->property("fundo").toString(), atual ? VERMELHO : ESCURO);
      EXPECT_EQ(it->property("cor").toString(), atual ? "white" : "#E9DCD5");
      EXPECT_EQ(it->font().bold(), atual);
      EXPECT_EQ(it->font().pointSize(), 11);
    }
  }
  EXPECT_TRUE(site.pedidos().empty()) << "signed out: changing pages loads nothing";
  EXPECT_EQ(app->menu()->item("inicio")->text(), "  ⌂   Início");
  EXPECT_EQ(app->menu()->item("reservar")->text(), "  ＋   Reservar");
}

// The menu by keyboard: arrows move the focus along it without opening
// anything, Enter and Space open the page, which is then the checked entry.
TEST_F(Janela, MenuPorTeclado) {
  abrir();
  app->ir("inicio");
  // A widget has focus, in Qt's sense, when its window is active too; without this the hasFocus
  // checks would fail whatever the keys did.
  QApplication::setActiveWindow(app.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
  QAbstractButton* inicio = app->menu()->item("inicio");
  inicio->setFocus(Qt::TabFocusReason);
  QTest::keyClick(inicio, Qt::Key_Down);
  QAbstractButton* reservar = app->menu()->item("reservar");
  EXPECT_TRUE(reservar->hasFocus());
  EXPECT_EQ(app->pagina_atual(), "inicio") << "an arrow only moves";
  // Two steps up from reservar: the first returns to inicio, the second goes past the top.
  QTest::keyClick(reservar, Qt::Key_Up);
  QTest::keyClick(inicio, Qt::Key_Up);
  QAbstractButton* registro = app->menu()->item("registro");
  EXPECT_TRUE(registro->hasFocus()) << "Up from the first goes round to the last";
  QTest::keyClick(registro, Qt::Key_Return);
  EXPECT_EQ(app->pagina_atual(), "registro");
  QTest::keyClick(app->menu()->item("registro"), Qt::Key_Home);
  QTest::keyClick(app->menu()->item("inicio"), Qt::Key_Down);
  QTest::keyClick(reservar, Qt::Key_Space);
  EXPECT_EQ(app->pagina_atual(), "reservar");
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    SCOPED_TRACE(chave.toStdString());
    QAbstractButton* it = app->menu()->item(chave);
    EXPECT_EQ(it->isChecked(), chave == "reservar");
    // This is what a screen reader is given: the plain page title as the name, not the button text
    // with its symbol, and the role of a button although the entry is checkable.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(it);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(p.titulo));
    EXPECT_TRUE(a->state().focusable);
    EXPECT_TRUE(a->state().checkable);
    // checked is a one-bit integer field; the cast lets EXPECT_EQ compare two bools.
    EXPECT_EQ(bool(a->state().checked), chave == "reservar");
  }
}

// Size and place come back at the next start, but only onto a screen there is.
TEST_F(Janela, LembraTamanhoELugarSoNumaTelaQueExiste) {
  gravar_cfg({{"url", site.url()}});
  struct Caso {
    const char* nome;
    QRect onde;
    bool volta;
  };
  // 1000 x 700 is above the 980 x 680 minimum and differs from the 1120 x 760 opening size, so
  // getting it back can come neither from clamping nor from the default. The second rectangle has
  // the same size, far off an ordinary screen.
  const std::vector<Caso> casos = {
      {"na tela", QRect(100, 80, 1000, 700), true},
      {"numa tela que não existe mais", QRect(5000, 3000, 1000, 700), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    abrir();
    // Pending window events are handled before and after the change, so that closing finds the new
    // geometry in force.
    QCoreApplication::processEvents();
    app->setGeometry(c.onde);
    QCoreApplication::processEvents();
    ASSERT_TRUE(app->close());
    // The entry is written in both cases, off-screen place included. Whether it can be used is
    // decided at the next start, when the screens may be different ones.
    EXPECT_FALSE(ler_arquivo_cfg().value("janela", "").empty());
    app.reset();
    abrir();
    QCoreApplication::processEvents();
    // The first case must come back exactly. For the second, any place will do that lies wholly
    // within the area the desktop leaves free.
    if (c.volta)
      EXPECT_EQ(app->geometry(), c.onde);
    else
      EXPECT_TRUE(app->screen()->availableGeometry().contains(app->geometry()))
          << app->geometry().x() << "," << app->geometry().y();
    app.reset();
  }
}

TEST_F(Janela, MenuAcendeSobOCursorMenosAPaginaAtual) {
  abrir();
  app->ir("inicio");
  QAbstractButton* outro = app->menu()->item("historico");
  QAbstractButton* atual = app->menu()->item("inicio");
  // No cursor moves in the test, so enter and leave are sent by hand. The three points are the
  // local, scene and global positions.
  QEnterEvent entra(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QEvent sai(QEvent::Leave);
  QApplication::sendEvent(outro, &entra);
  EXPECT_EQ(outro->property("fundo").toString(), ESCURO2);
  QApplication::sendEvent(outro, &sai);
  EXPECT_EQ(outro->property("fundo").toString(), ESCURO);
  // Leaving must not reset the current entry to ESCURO, or the menu would no longer show which
  // page is open.
  QApplication::sendEvent(atual, &entra);
  EXPECT_EQ(atual->property("fundo").toString(), VERMELHO);
  QApplication::sendEvent(atual, &sai);
  EXPECT_EQ(atual->property("fundo").toString(), VERMELHO);
}

// Wraps a handler as the result of a task that went well, so a test can queue it without starting
// a thread.
ResultadoTarefa ok(std::function<void()> f) {
  ResultadoTarefa r;
  r.ok = true;
  r.sucesso = std::move(f);
  return r;
}

TEST_F(Janela, BombaSegueDepoisDeUmManipuladorQueFalha) {
  abrir();
  std::vector<int> ordem;
  // The handlers hold ordem by reference, so the test has to wait for them before it ends. The
  // middle one throws and adds nothing: the size reaches 2 if the pump goes on to the third.
  app->tarefas().fila->por(ok([&] { ordem.push_back(1); }));
  app->tarefas().fila->por(
      ok([] { throw std::runtime_error("Resposta do site sem o campo \"x\"."); }));
  app->tarefas().fila->por(ok([&] { ordem.push_back(3); }));
  ESPERAR_IGUAL(ordem.size(), std::size_t{2}, 3000);
  EXPECT_EQ(ordem, (std::vector<int>{1, 3}));
  EXPECT_TRUE(no_log("Erro: Resposta do site sem o campo \"x\"."));
  // An exception thrown by a handler is logged but opens no box.
  EXPECT_TRUE(dialogos->caixas.empty());

  // Later passes still run, and a task's result comes back through the pump.
  int valor = 0;
  // The value returned by the work becomes the handler's argument; work that returns nothing is
  // paired with a handler that takes none.
  app->tarefas().em_thread([] { return 42; }, [&](int v) { valor = v; });
  ESPERAR_IGUAL(valor, 42, 3000);
  bool vazio = false;
  app->tarefas().em_thread([] {}, [&] { vazio = true; });
  ESPERAR_QUE(vazio, 3000);
}

// Idle, no timer wakes the window; a task, a result put in the queue or a
// flight taken on brings the pump back, and it stops again once idle.
TEST_F(Janela, BombaParadaSemTarefaNemVoo) {
  abrir();
  esperar_bomba();
  ESPERAR_QUE(!app->bomba_ativa(), 3000);

  int valor = 0;
  app->tarefas().em_thread([] { return 42; }, [&](int v) { valor = v; });
  ESPERAR_IGUAL(valor, 42, 3000);
  ESPERAR_QUE(!app->bomba_ativa(), 3000);

  bool passou = false;
  // No task is running here, so putting the result in the queue has to wake the pump by itself.
  app->tarefas().fila->por(ok([&] { passou = true; }));
  ESPERAR_QUE(passou, 3000);
  ESPERAR_QUE(!app->bomba_ativa(), 3000);

  auto saida = std::make_shared<voo::FilaMensagens>();
  // The flight and the test share saida, which lets the test post in the worker's place.
  voo_parado(*app, saida);
  saida->por({"log", "• Decolagem"});
  ESPERAR_QUE(no_log("• Decolagem"), 3000);
  // Since a post does not wake it, the pump has to stay on for the whole flight, empty queue or
  // not; a pump that stopped when idle would leave messages unread.
  EXPECT_TRUE(app->bomba_ativa()) << "a flight's worker posts without waking the pump";
  app->controle()._fim_voo();
  ESPERAR_QUE(!app->bomba_ativa(), 3000);
}

TEST_F(Janela, ErroDaTarefaLevaOCodigoDoSite) {
  abrir();
  std::vector<std::string> falhas;
  // The explicit int is needed: a lambda that just throws would return void, while the handler
  // expects an int. ErroSite and, below, a plain logic_error both reach the failure callback and
  // the log with their own text.
  app->tarefas().em_thread([]() -> int { throw site::ErroSite("Serviço fora do ar", 503); },
                           [](int) {}, [&] { falhas.push_back("site"); }, true);
  ESPERAR_IGUAL(falhas.size(), std::size_t{1}, 3000);
  app->tarefas().em_thread([]() -> int { throw std::logic_error("outra coisa"); }, [](int) {},
                           [&] { falhas.push_back("outra"); }, true);
  ESPERAR_IGUAL(falhas.size(), std::size_t{2}, 3000);
  EXPECT_TRUE(no_log("Erro: Serviço fora do ar"));
  EXPECT_TRUE(no_log("Erro: outra coisa"));

  // The code itself: a 401 signs out only because the code came along.
  app->sessao().definir_cfg("chave", "k");
  app->sessao()._abrir_conexao();
  app->mostrar_tela("principal");
  app->tarefas().em_thread([]() -> int { throw site::ErroSite("Chave recusada", 401); }, [](int) {},
                           {}, true);
  ESPERAR_IGUAL(app->tela(), QString("login"), 3000);
}

// How a failed task is shown, by screen, quiet flag, status code and sign-in state.
TEST_F(Janela, RoteamentoDeErros) {
  struct Caso {
    const char* nome;
    QString tela;
    // Holds back the box, but neither the log line nor the sign-out.
    bool quieto;
    std::optional<int> codigo;
    bool conectado;  // a key is stored and a connection exists
    // Of caixa, linha_login and sai, at most one is true in a row. The quiet 500 has none of them
    // and leaves just its log line.
    bool caixa;
    bool linha_login;
    bool sai;
  };
  // A 401 signs out when a key was held, quiet or not. Without a key it goes the way of other
  // errors: to the message line on the sign-in screen, to a box on the main screen.
  const std::vector<Caso> casos = {
      {"principal", "principal", false, std::nullopt, true, true, false, false},
      {"principal 500", "principal", false, 500, true, true, false, false},
      {"login", "login", false, std::nullopt, false, false, true, false},
      {"quieta", "principal", true, 500, true, false, false, false},
      {"401 conectado", "principal", false, 401, true, false, false, true},
      {"401 quieta", "principal", true, 401, true, false, false, true},
      {"401 sem chave", "login", false, 401, false, false, true, false},
      {"401 sem chave na principal", "principal", false, 401, false, true, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    dialogos->caixas.clear();
    if (c.conectado)
      gravar_cfg({{"url", site.url()}, {"chave", "k"}});
    else
      gravar_cfg({{"url", site.url()}});
    abrir();
    if (c.conectado) app->sessao()._abrir_conexao();
    app->mostrar_tela(c.tela);
    // Kept so that the last branch below can show that an error reported elsewhere leaves the
    // sign-in message alone.
    const QString antes = app->tela_login()->linha_mensagem()->text();

    int falhou = 0;
    ResultadoTarefa r;
    r.mensagem = "Algo deu errado";
    r.falha = [&] { ++falhou; };
    r.quieto = c.quieto;
    r.codigo = c.codigo;
    // Queued directly, so the flags and code arrive exactly as the row gives them. The handler
    // holds falhou by reference, and the wait that follows keeps it alive until the result is
    // handled.
    app->tarefas().fila->por(std::move(r));
    ESPERAR_QUE(no_log("Erro: Algo deu errado"), 3000);

    // The failure callback runs once whichever way the error is shown, sign-out included.
    EXPECT_EQ(falhou, 1);
    EXPECT_EQ(dialogos->caixas.size(), c.caixa ? 1u : 0u);
    if (c.caixa) {
      EXPECT_EQ(dialogos->caixas[0].texto, "Algo deu errado");
    }
    const QLabel* linha = app->tela_login()->linha_mensagem();
    if (c.sai) {
      EXPECT_EQ(app->tela(), "login");
      EXPECT_FALSE(app->sessao().site());
      // The key must be gone from the session, the settings file and what ler_cfg reads: a start
      // that finds one opens the main screen instead of the sign-in.
      EXPECT_FALSE(app->sessao().tem_chave());
      EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
      EXPECT_FALSE(site::ler_cfg().contains("chave")) << "nor in the key store";
      EXPECT_EQ(linha->text(), "Entre de novo com seu código e senha.");
      EXPECT_EQ(cor_de(linha), VERMELHO);
    } else if (c.linha_login) {
      EXPECT_EQ(linha->text(), "Algo deu errado");
      EXPECT_EQ(cor_de(linha), VERMELHO);
    } else {
      EXPECT_EQ(linha->text(), antes);
      EXPECT_EQ(app->tela(), c.tela);
      EXPECT_EQ(app->sessao().tem_chave(), c.conectado);
    }
    app.reset();
  }
}

TEST_F(Janela, SaidaPor401DeTarefaQuieta) {
  App& a = conectado(perfil());
  // Set after connecting: the profile loads normally, and a later call finds the key refused.
  site.rota("GET /api/acars/voos", Resposta{401, R"({"erro":"Chave inválida."})"});
  // The capture takes the client before the work starts, so the thread does not reach into the
  // session, which the sign-out empties.
  a.tarefas().em_thread([s = a.sessao().site()] { return s->chamar("GET", "/api/acars/voos"); },
                        [](const Json&) {}, {}, true);
  ESPERAR_IGUAL(a.tela(), QString("login"), 5000);
  EXPECT_TRUE(no_log("Erro: Chave inválida."));
  EXPECT_TRUE(dialogos->caixas.empty());
  EXPECT_FALSE(a.sessao().site());
  EXPECT_FALSE(ler_arquivo_cfg().contains("chave"));
  // The sign-out takes the key alone; the site's address stays for the next sign-in.
  EXPECT_EQ(ler_arquivo_cfg().value("url", ""), site.url());
  EXPECT_EQ(a.tela_login()->linha_mensagem()->text(), "Entre de novo com seu código e senha.");
}

TEST_F(Janela, MensagensDoVooNaBarraDeStatus) {
  abrir();
  auto saida = std::make_shared<voo::FilaMensagens>();
  // The flight writes to the same saida the test posts to, and its voo.json goes into the
  // fixture's folder. Passing the path as UTF-16 keeps accented characters in it whatever the
  // system's narrow encoding.
  app->controle()._assumir(
      std::make_shared<voo::Voo>(site::Site(site.url(), "k"), Json{{"voo_id", 9}},
                                 std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5},
                                                                      fontes::Coord{-22.8, -43.2}),
                                 saida, std::nullopt, relogio_sistema(),
                                 std::filesystem::path(pasta.path().toStdU16String()) / "voo.json"),
      Json{{"voo_id", 9}});
  struct Caso {
    // Json because the message carries a bool, a string or null. An unknown string and null both
    // fall back to the dash.
    Json valor;
    QString texto;
    QString cor;
  };
  const std::vector<Caso> casos = {
      {true, "●  Simulador: conectado", VERDE},
      {false, "●  Simulador: aguardando o MSFS…", COR_AMBAR},
      {"vazio", "●  Simulador: sem dados (carregando/menu)…", COR_AMBAR},
      {"outro", "●  Simulador: —", SUAVE},
      {nullptr, "●  Simulador: —", SUAVE},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor.dump());
    // The last two rows expect the same text: without this reset the wait would be met by the
    // label left from the row before.
    app->rotulo_sim()->setText("?");
    saida->por({"sim", c.valor});
    ESPERAR_IGUAL(app->rotulo_sim()->text(), c.texto, 3000);
    EXPECT_EQ(cor_de(app->rotulo_sim()), c.cor);
  }

  saida->por({"log", "• Decolagem"});
  saida->por({"log", "⚠ Velocidade acima de 250 kt abaixo de 10.000 ft  (-10)"});
  ESPERAR_QUE(no_log("⚠ Velocidade acima de 250 kt abaixo de 10.000 ft  (-10)"), 3000);
  // The wait was for the second message, so the first must already stand just above it.
  const auto linhas = linhas_log();
  EXPECT_EQ(linhas[linhas.size() - 2], "• Decolagem") << "in the order posted";

  // Messages left when the worker is dropped are never read.
  app->controle()._fim_voo();
  saida->por({"log", "depois do fim"});
  // Gives the pump a pass in which it could still pick the message up; checked at once, its
  // absence would prove nothing.
  esperar_bomba();
  EXPECT_FALSE(no_log("depois do fim"));
}

}  // namespace
}  // namespace darevuze::ui::teste
