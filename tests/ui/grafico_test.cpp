/*
 * Checks the bar chart in two stages: desenho_barras works out rectangles, lines and text centres
 * for a given size, and pintar puts that Desenho on a painter. The geometry is compared as
 * numbers, then some drawings are rendered to an image and sampled by pixel, so an error in either
 * stage shows up. The tests with a Grafico hand the items over through _barras and read back the
 * drawing the widget holds, including after a resize.
 */
#include "ui/grafico.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>
#include <vector>

#include "ui/kit/paleta.h"

namespace darevuze::ui {
namespace {

const QString VAZIO = "Nenhum voo aprovado ainda.";

// The image starts filled with CARTAO because tem_tinta counts any other colour as ink.
QImage renderizar(const Desenho& d) {
  QImage img(d.tamanho, QImage::Format_RGB32);
  img.fill(QColor(CARTAO));
  QPainter p(&img);
  pintar(p, d);
  return img;
}

// Whether some pixel of the box has the colour.
bool tem_cor(const QImage& img, const QRect& caixa, const QColor& cor) {
  // QRect::bottom() and right() are the last row and column inside the box, hence the inclusive
  // loops. The match is exact, so blended edge pixels don't count.
  for (int y = caixa.top(); y <= caixa.bottom(); ++y)
    for (int x = caixa.left(); x <= caixa.right(); ++x)
      if (img.pixelColor(x, y) == cor) return true;
  return false;
}

// Whether some pixel of the box is not the background.
bool tem_tinta(const QImage& img, const QRect& caixa) {
  // Suited to text, whose smoothed edges may hold few or no pixels of the pure text colour.
  for (int y = caixa.top(); y <= caixa.bottom(); ++y)
    for (int x = caixa.left(); x <= caixa.right(); ++x)
      if (img.pixelColor(x, y) != QColor(CARTAO)) return true;
  return false;
}

TEST(Barras, UmMesOcupaOMeioDoSlotEChegaA16DoTopo) {
  // With one item the slot is the full 400 px and the bar fills its middle 60%, from 80 to 320.
  // The base line lies 20 px above the bottom (150 - 20 = 130), and the tallest bar reaches y =
  // 16.
  const Desenho d = desenho_barras({400, 150}, {{"mar/25", 90, "1h30"}}, VAZIO);
  ASSERT_EQ(d.tamanho, QSize(400, 150));
  ASSERT_EQ(d.retangulos.size(), 1u);
  EXPECT_EQ(d.retangulos[0].r, QRectF(QPointF(80, 16), QPointF(320, 130)));
  EXPECT_EQ(d.retangulos[0].cor, QColor(VERMELHO));
  ASSERT_EQ(d.textos.size(), 2u);
  EXPECT_EQ(d.textos[0].texto, "1h30");
  // The value sits 7 px above the bar's top (16 - 7) and the label 10 px below the base (130 +
  // 10).
  EXPECT_EQ(d.textos[0].centro, QPointF(200, 9));
  EXPECT_EQ(d.textos[0].cor, QColor(TEXTO));
  EXPECT_EQ(d.textos[1].texto, "mar/25");
  EXPECT_EQ(d.textos[1].centro, QPointF(200, 140));
  EXPECT_EQ(d.textos[1].cor, QColor(SUAVE));
  ASSERT_EQ(d.linhas.size(), 1u);
  EXPECT_EQ(d.linhas[0].l, QLineF(0, 130, 400, 130));
  EXPECT_EQ(d.linhas[0].cor, QColor(BORDA));

  const QImage img = renderizar(d);
  const QColor vermelho(VERMELHO);
  struct Ponto {
    const char* nome;
    int x, y;
    bool vermelho;
  };
  // The points lie a pixel or two inside or outside the edges, so a bar off by a few pixels fails.
  // The one above the top uses x = 90 to stay away from the value text centred at 200.
  for (const auto& p : std::vector<Ponto>{{"meio da barra", 200, 70, true},
                                          {"canto de cima", 81, 17, true},
                                          {"canto de baixo", 318, 128, true},
                                          {"esquerda da barra", 78, 70, false},
                                          {"direita da barra", 322, 70, false},
                                          {"acima do topo", 90, 14, false}}) {
    SCOPED_TRACE(p.nome);
    EXPECT_EQ(img.pixelColor(p.x, p.y) == vermelho, p.vermelho);
  }
  EXPECT_TRUE(tem_cor(img, {0, 130, 60, 1}, QColor(BORDA))) << "base line left of the bar";
  EXPECT_TRUE(tem_tinta(img, {180, 2, 40, 12})) << "value text over the bar";
  EXPECT_FALSE(tem_tinta(img, {0, 0, 400, 2})) << "nothing above the value text";
  EXPECT_TRUE(tem_tinta(img, {170, 133, 60, 15})) << "label under the base line";
}

TEST(Barras, VariosMesesComUmEmZero) {
  const Desenho d = desenho_barras({400, 150},
                                   {{"jan/25", 60, "1h00"},
                                    {"fev/25", 0, "0h00"},
                                    {"mar/25", 120, "2h00"},
                                    {"abr/25", 30, "0h30"}},
                                   VAZIO);
  // Four months give three rectangles: a zero month gets no bar, so from there on the rectangle
  // index no longer equals the month index. Heights scale to the largest value: 60 of 120 gives 57
  // px, so the first top is 130 - 57 = 73.
  ASSERT_EQ(d.retangulos.size(), 3u);
  // Slots of 100 px; base 130, 114 px for the tallest.
  EXPECT_EQ(d.retangulos[0].r, QRectF(QPointF(20, 73), QPointF(80, 130)));
  EXPECT_EQ(d.retangulos[1].r, QRectF(QPointF(220, 16), QPointF(280, 130)));
  // 30 of 120 gives 28.5 px; the half pixel is kept, not rounded.
  EXPECT_EQ(d.retangulos[2].r, QRectF(QPointF(320, 101.5), QPointF(380, 130)));
  QStringList textos;
  std::vector<QPointF> centros;
  for (const auto& t : d.textos) {
    textos << t.texto;
    centros.push_back(t.centro);
  }
  // Texts come month by month, value before label. The zero month has a label but no value, which
  // makes seven texts rather than eight.
  EXPECT_EQ(textos, QStringList({"1h00", "jan/25", "fev/25", "2h00", "mar/25", "0h30", "abr/25"}));
  EXPECT_EQ(centros,
            (std::vector<QPointF>{
                {50, 66}, {50, 140}, {150, 140}, {250, 9}, {250, 140}, {350, 94.5}, {350, 140}}));

  const QImage img = renderizar(d);
  EXPECT_FALSE(tem_cor(img, {110, 16, 80, 113}, QColor(VERMELHO)))
      << "no bar in the zero month's slot";
  EXPECT_TRUE(tem_tinta(img, {130, 133, 40, 15})) << "the zero month keeps its label";
}

TEST(Barras, TelaPequenaDesenhaComo300Por110) {
  QWidget pai;
  Grafico g(&pai);
  // Lifts any minimum height so that the resize to 80 takes effect.
  g.setMinimumHeight(0);
  g.resize(200, 80);
  _barras(&g, {{"mar/25", 90, "1h30"}}, VAZIO);
  const Desenho& d = g.desenho();
  // Sizes under 300 by 110 are raised to that before the layout, so the base is 110 - 20 = 90 and
  // the bar runs from 20% to 80% of 300.
  EXPECT_EQ(d.tamanho, QSize(300, 110));
  ASSERT_EQ(d.retangulos.size(), 1u);
  EXPECT_EQ(d.retangulos[0].r, QRectF(QPointF(60, 16), QPointF(240, 90)));
  ASSERT_EQ(d.linhas.size(), 1u);
  EXPECT_EQ(d.linhas[0].l, QLineF(0, 90, 300, 90));
  EXPECT_EQ(d.textos.back().centro, QPointF(150, 100));
}

TEST(Barras, SemNadaParaDesenharSoOTextoVazio) {
  // Months that are all zero have no tallest bar to scale against, so they take the same path as
  // an empty list: one centred sentence, with no base line.
  const std::vector<std::pair<const char*, std::vector<ItemBarra>>> casos = {
      {"sem itens", {}},
      {"todos zero", {{"jan/25", 0, "0h00"}, {"fev/25", 0, "0h00"}}},
  };
  for (const auto& [nome, itens] : casos) {
    SCOPED_TRACE(nome);
    const Desenho d = desenho_barras({500, 200}, itens, VAZIO);
    EXPECT_TRUE(d.retangulos.empty());
    EXPECT_TRUE(d.linhas.empty());
    ASSERT_EQ(d.textos.size(), 1u);
    EXPECT_EQ(d.textos[0].texto, VAZIO);
    EXPECT_EQ(d.textos[0].centro, QPointF(250, 100));
    EXPECT_EQ(d.textos[0].cor, QColor(TEXTO_GRAFICO_VAZIO));
    EXPECT_EQ(d.textos[0].pontos, 9);
    EXPECT_TRUE(tem_tinta(renderizar(d), {150, 90, 200, 20}));
  }
}

TEST(Barras, UmaTelaQueCresceDesenhaDeNovoNaLarguraNova) {
  Grafico g(nullptr);
  g.resize(400, 150);
  // A hidden widget doesn't get its resize event until it is shown, so the later resize would go
  // unnoticed without this.
  g.show();
  _barras(&g, {{"mar/25", 90, "1h30"}}, VAZIO);
  ASSERT_EQ(g.desenho().retangulos.size(), 1u);
  EXPECT_EQ(g.desenho().retangulos[0].r.right(), 320);
  g.resize(600, 150);
  QApplication::processEvents();
  EXPECT_EQ(g.desenho().tamanho, QSize(600, 150));
  // The items aren't passed in again: the widget lays out the ones it kept, with 20% of 600 as the
  // left margin.
  EXPECT_EQ(g.desenho().retangulos[0].r, QRectF(QPointF(120, 16), QPointF(480, 130)));
  EXPECT_EQ(g.desenho().linhas[0].l, QLineF(0, 130, 600, 130));

  // What the widget paints is that drawing.
  const QImage img = g.grab().toImage();
  EXPECT_EQ(img.pixelColor(300, 70), QColor(VERMELHO));
  // x = 100 lay inside the old bar (80 to 320) but is left of the new one, so a stale picture
  // would fail here.
  EXPECT_EQ(img.pixelColor(100, 70), QColor(CARTAO));
}

}  // namespace
}  // namespace darevuze::ui
