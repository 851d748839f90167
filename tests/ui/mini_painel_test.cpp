// The mini panel: idle content, dragging, the place and the open state kept in
// the configuration.

#include "ui/mini_painel.h"

#include <QMouseEvent>

#include "apoio.h"
#include "ui/kit/botao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/menu_lateral.h"

namespace darevuze::ui::teste {
namespace {

void arrastar(QWidget* w, QPoint de, QPoint para) {
  // The position inside the widget stays fixed while de and para are global, as when a window
  // follows the pointer. The distance dragged is therefore para minus de.
  const QPoint local(5, 5);
  QMouseEvent aperta(QEvent::MouseButtonPress, local, de, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(w, &aperta);
  // A move is triggered by no button, but the left one must be reported as held for it to count as
  // a drag.
  QMouseEvent move(QEvent::MouseMove, local, para, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent solta(QEvent::MouseButtonRelease, local, para, Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &solta);
}

TEST_F(Janela, MiniPainelGuardaOLugarEVoltaAoConectar) {
  conectado(perfil());
  QTest::mouseClick(app->menu()->bt_mini(), Qt::LeftButton);
  ASSERT_TRUE(app->mini());
  // This pointer is good only until the panel is closed below; after that the panel has to be
  // asked for again through app->mini().
  MiniPainel* m = app->mini();
  EXPECT_EQ(m->titulo()->text(), "Darevuze");
  EXPECT_EQ(m->selo()->text(), "sem voo");
  for (const char* c : {"alt", "ias", "vs", "gs", "rest", "eta"})
    EXPECT_EQ(m->celula(c)->text(), "—") << c;
  EXPECT_EQ(m->nota()->text(), "");
  // Never moved: beside the window, not over its menu and header, inside the screen.
  EXPECT_FALSE(m->frameGeometry().intersects(app->frameGeometry()));
  EXPECT_TRUE(app->screen()->availableGeometry().contains(m->frameGeometry()));
  EXPECT_EQ(m->y(), app->frameGeometry().y());
  // A known starting point for the drag, whatever place was chosen beside the window.
  m->move(60, 60);
  EXPECT_TRUE(m->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(m->windowFlags() & Qt::WindowStaysOnTopHint);
  // Read from the file while the panel is still open, so the open state is saved at once and not
  // at exit.
  EXPECT_EQ(ler_arquivo_cfg()["mini"], true);

  arrastar(m, QPoint(70, 70), QPoint(230, 180));
  // The pointer went 160 right and 110 down, which takes the panel from (60, 60) to (220, 170).
  EXPECT_EQ(m->pos(), QPoint(220, 170));
  EXPECT_EQ(ler_arquivo_cfg()["mini_xy"], Json::array({220, 170}));

  // The glyph acts on the press; the panel is gone before any release.
  QTest::mousePress(m->fechar(), Qt::LeftButton);
  EXPECT_FALSE(app->mini());
  EXPECT_EQ(ler_arquivo_cfg()["mini"], false);
  QTest::mouseClick(app->menu()->bt_mini(), Qt::LeftButton);
  ASSERT_TRUE(app->mini());
  EXPECT_EQ(app->mini()->pos(), QPoint(220, 170)) << "where it was last released";

  // Open at the end of this run: the next start reopens it after the profile.
  app.reset();
  abrir();
  ESPERAR_QUE(app->mini(), 5000);
  EXPECT_EQ(app->mini()->pos(), QPoint(220, 170));
  QTest::mousePress(app->mini()->fechar(), Qt::LeftButton);
  app.reset();
  abrir();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 5000);
  // The profile's arrival is what reopens a panel, so the test waits for it and for pending tasks;
  // checking sooner would pass merely because nothing had happened yet.
  esperar_tarefas();
  EXPECT_FALSE(app->mini()) << "closed stays closed";
}

// The panel reads like the flight page: V/S with its unit, the ETA with its
// zone, the same badge colours, and a width that never jumps with the figures.
TEST(MiniPainelTextos, UnidadesSeloELarguraFixa) {
  MiniPainel m(
      nullptr, {0, 0}, [] {}, [](QPoint) {});
  m.show();
  m.ocioso();
  QApplication::processEvents();
  EXPECT_NE(m.selo()->property("fundo").toString(), VERMELHO) << "idle is no alert";
  // The idle width is the reference for both the short and the long figures that follow.
  const int largura = m.sizeHint().width();

  DadosVoo d;
  d.voo = "ZAV1204  SBGR→SBRJ";
  d.fase = "Cruzeiro";
  d.alt = "5 ft";
  d.vs = "0";
  d.gs = "9 kt";
  m.mostrar(d);
  QApplication::processEvents();
  EXPECT_EQ(m.celula("vs")->text(), "0 fpm");
  EXPECT_EQ(m.selo()->property("fundo").toString(), VERMELHO);
  EXPECT_EQ(m.sizeHint().width(), largura);

  // The same data is refilled with long values; fields not set here keep what they had.
  d.fase = "Chegada";
  d.alt = "41.000 ft";
  d.vs = "-1.800";
  d.gs = "512 kt";
  d.rest = "1.234 nm";
  d.eta = "10:17Z";
  d.eta_local = "07:17";
  m.mostrar(d);
  QApplication::processEvents();
  EXPECT_EQ(m.celula("vs")->text(), "-1.800 fpm");
  // With both times present the cell shows the local one, not eta.
  EXPECT_EQ(m.celula("eta")->text(), "07:17 BRT");
  EXPECT_EQ(m.selo()->property("fundo").toString(), AMARELO) << "as on the flight page";
  EXPECT_EQ(m.sizeHint().width(), largura) << "the width jumped with the figures";
  // An unchanged width could still hide clipped text, so each figure is also measured against its
  // cell.
  for (const char* c : {"alt", "vs", "gs", "rest", "eta"})
    EXPECT_LE(QFontMetrics(fonte_consolas(12, true)).horizontalAdvance(m.celula(c)->text()),
              m.celula(c)->width())
        << c;
}

TEST(PosicaoMini, LidaDaConfiguracao) {
  struct Caso {
    const char* nome;
    Json cfg;
    QPoint esperado;
  };
  // A point is kept only if it lies on some screen, and (0, 0) is a valid place, not an absent
  // one. Anything malformed falls back to (60, 60).
  const std::vector<Caso> casos = {
      {"ausente", Json::object(), {60, 60}},
      {"guardada", {{"mini_xy", {300, 40}}}, {300, 40}},
      {"fora de toda tela", {{"mini_xy", {-500, 9000}}}, {60, 60}},
      {"no canto da tela", {{"mini_xy", {0, 0}}}, {0, 0}},
      {"não é lista", {{"mini_xy", "10,10"}}, {60, 60}},
      {"um número só", {{"mini_xy", {10}}}, {60, 60}},
      {"com texto", {{"mini_xy", {10, "x"}}}, {60, 60}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(posicao_mini(c.cfg), c.esperado);
  }
}

TEST(PosicaoMini, PrimeiraVezAoLadoDaJanelaDentroDaTela) {
  const QRect tela(0, 0, 1920, 1040);
  const QSize painel(320, 140);
  struct Caso {
    const char* nome;
    QRect janela;
    QPoint esperado;
  };
  // The gap is 12 pixels. Right: 100 + 1120 + 12 = 1232. Left: 700 - 320 - 12 = 368, as the right
  // side would end at 2152. With no room on either side: 1920 - 320 - 12 = 1588, 120 below the
  // window's top. In the last case y stops at 1040 - 140 = 900.
  const std::vector<Caso> casos = {
      {"à direita", {100, 50, 1120, 760}, {1232, 50}},
      {"à esquerda quando a direita não cabe", {700, 50, 1120, 760}, {368, 50}},
      {"sem lugar dos lados: sobre a borda direita, abaixo do cabeçalho",
       {0, 0, 1920, 1040},
       {1588, 120}},
      {"janela alta: o painel fica dentro da tela", {10, 950, 1120, 760}, {1142, 900}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QPoint p = posicao_inicial_mini(c.janela, painel, tela);
    EXPECT_EQ(p, c.esperado);
    EXPECT_TRUE(tela.contains(QRect(p, painel)));
  }
}

}  // namespace
}  // namespace darevuze::ui::teste
