// The mini panel: idle content, dragging, the place and the open state kept in
// the configuration.

#include "ui/mini_painel.h"

#include <QMouseEvent>

#include "apoio.h"
#include "ui/kit/botao.h"
#include "ui/menu_lateral.h"

namespace darevuze::ui::teste {
namespace {

void arrastar(QWidget* w, QPoint de, QPoint para) {
  const QPoint local(5, 5);
  QMouseEvent aperta(QEvent::MouseButtonPress, local, de, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(w, &aperta);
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
  MiniPainel* m = app->mini();
  EXPECT_EQ(m->titulo()->text(), "Darevuze");
  EXPECT_EQ(m->selo()->text(), "sem voo");
  for (const char* c : {"alt", "ias", "vs", "gs", "rest", "eta"})
    EXPECT_EQ(m->celula(c)->text(), "—") << c;
  EXPECT_EQ(m->nota()->text(), "");
  EXPECT_EQ(m->pos(), QPoint(60, 60));
  EXPECT_TRUE(m->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(m->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(ler_arquivo_cfg()["mini"], true);

  arrastar(m, QPoint(70, 70), QPoint(230, 180));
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
  esperar_tarefas();
  EXPECT_FALSE(app->mini()) << "closed stays closed";
}

TEST(PosicaoMini, LidaDaConfiguracao) {
  struct Caso {
    const char* nome;
    Json cfg;
    QPoint esperado;
  };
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

}  // namespace
}  // namespace darevuze::ui::teste
