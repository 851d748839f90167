// The windows that stay over the simulator (mini panel, landing notice) are
// top-level windows of their own, tied to the main window's life; and the status
// line when the simulator's interface is missing.

#include <QLabel>
#include <QPointer>
#include <QWindow>

#include "apoio.h"
#include "flight/voo.h"
#include "sources/fonte_msfs.h"
#include "ui/aviso_pouso.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace darevuze::ui::teste {
namespace {

// Shown by the window system, as the pilot sees it. Where the platform has no
// native window to ask, what Qt knows.
bool visivel_de_fato(QWidget* w) {
#ifdef _WIN32
  if (QGuiApplication::platformName() == "windows")
    return IsWindowVisible(reinterpret_cast<HWND>(w->winId())) &&
           !IsIconic(reinterpret_cast<HWND>(w->winId()));
#endif
  return w->isVisible();
}

TEST_F(Janela, PainelEAvisoSaoJanelasSoltasQueAcabamComAJanela) {
  conectado(perfil());
  QTest::mouseClick(app->menu()->bt_mini(), Qt::LeftButton);
  ASSERT_TRUE(app->mini());
  app->aviso_pouso(180);
  AvisoPouso* aviso = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<AvisoPouso*>(w)) aviso = a;
  ASSERT_NE(aviso, nullptr) << "the notice is a window of its own";

  QPointer<QWidget> painel = app->mini(), o_aviso = aviso;
  for (QWidget* w : {painel.data(), o_aviso.data()}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr) << "owned by the main window, it would vanish with it";
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), nullptr);
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool) << "no taskbar entry";
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose)) << "it must not keep the program running";
  }

  app.reset();
  EXPECT_TRUE(painel.isNull());
  EXPECT_TRUE(o_aviso.isNull());
}

// Minimising the main window leaves the panel and the notice over the simulator.
// Only the Windows window manager hides windows with their owner: offscreen and a
// bare X server minimise nothing, so elsewhere the test has nothing to look at.
TEST_F(Janela, JanelaMinimizadaDeixaOPainelEOAvisoNaTela) {
  if (QGuiApplication::platformName() != "windows")
    GTEST_SKIP() << "só o Windows esconde janelas com a dona; rode com QT_QPA_PLATFORM=windows";
  conectado(perfil());
  QTest::mouseClick(app->menu()->bt_mini(), Qt::LeftButton);
  ASSERT_TRUE(app->mini());
  app->aviso_pouso(180);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mini()));
  app->showMinimized();
  ESPERAR_QUE(app->windowHandle()->windowState() & Qt::WindowMinimized, 5000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(visivel_de_fato(app->mini()));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<AvisoPouso*>(w)) EXPECT_TRUE(visivel_de_fato(a));
}

// Without the simulator's library a flight cannot read the simulator however
// long the pilot waits: the status line says what to mend instead of waiting for
// the simulator, the log says it once, and the worker keeps trying.
TEST_F(Janela, SemSimConnectALinhaDeStatusDizOQueFalta) {
  std::string falta;
  try {
    fontes::FonteMSFS().conectar();
  } catch (const fontes::ErroInstalacao& e) {
    falta = e.what();
  }
  if (falta.empty()) GTEST_SKIP() << "this machine has a SimConnect library beside the tests";

  site.rota("POST /api/acars/iniciar",
            Json{{"voo_id", 77}, {"numero", "ZAV1204"}, {"origem", "SBGR"}, {"destino", "SBRJ"}});
  site.rota("GET /api/acars/eu", perfil(Json::array({reserva(101, "ZAV1204")})));
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
  auto& rel = *new RelogioVirtual;  // workers may read it after the test
  rel.ao_esperar = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  OpcoesApp o;
  o.dialogos = dialogos;
  o.chaveiro = loja;
  o.relogio = &rel;
  app = std::make_unique<App>(o);
  app->show();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  EXPECT_EQ(app->rotulo_sim()->text(), "●  Simulador: —");

  app->controle().iniciar();
  ESPERAR_QUE(app->controle().voo() != nullptr, 5000);
  const QString linha = QString::fromStdString("●  Simulador: " + falta);
  ESPERAR_IGUAL(app->rotulo_sim()->text(), linha, 5000);
  EXPECT_EQ(cor_de(app->rotulo_sim()), VERMELHO);
  // Four more attempts at least (5 s apart on the flight's clock), all of them
  // handed to the window: still one log line.
  const double t0 = rel.monotono();
  ESPERAR_QUE(rel.monotono() >= t0 + 20, 5000);
  app->_processar_fila();
  int linhas = 0;
  for (const auto& l : linhas_log()) linhas += l == "Erro: " + falta;
  EXPECT_EQ(linhas, 1);
  EXPECT_EQ(app->rotulo_sim()->text(), linha);

  // The flight ends: the line goes back to the idle text.
  app->controle().voo()->parar.definir();
  app->controle().voo()->esperar_fim(10);
  dialogos->respostas = {true};
  app->controle().cancelar();
  EXPECT_EQ(app->rotulo_sim()->text(), "●  Simulador: —");
}

}  // namespace
}  // namespace darevuze::ui::teste
