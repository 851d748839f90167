// Every glyph the window shows as text has a face that draws it, on this
// machine's fonts (the scripts install a fallback face for the ones the default
// faces lack); the side menu's own drawn glyph lands where the others do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <functional>
#include <vector>

#include "ui/kit/fontes.h"
#include "ui/menu_lateral.h"

namespace darevuze::ui {
namespace {

// Characters of `texto` that come out as the empty box (glyph 0) in `fonte`,
// after the platform's font fallback.
int sem_desenho(const QString& texto, const QFont& fonte) {
  QTextLayout layout(texto, fonte);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int faltam = 0;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 g : run.glyphIndexes())
      if (g == 0) ++faltam;
  return faltam;
}

TEST(Glifos, TodosOsDaJanelaTemDesenho) {
  QStringList textos;
  for (const auto& p : PAGINAS)
    if (!glifo_desenhado(p.glifo)) textos << QString::fromUtf8(p.glifo);
  // Moon of night flights, settings link, simulator dot, buttons, arrows and
  // separators of the tables and cards, masked entries, the logbook's quotes.
  textos << "☾"
         << "⚙"
         << "●"
         << "✈"
         << "→"
         << "—"
         << "–"
         << "·"
         << "…"
         << "•"
         << "“”"
         << "nº"
         << "ã é ç Ú";
  for (const QFont& f : {fonte_f(11), fonte_f(11, true), fonte_f(10), fonte_consolas(9)})
    for (const auto& t : textos) {
      SCOPED_TRACE(t.toStdString() + " em " + f.family().toStdString());
      EXPECT_EQ(sem_desenho(t, f), 0);
    }
}

TEST(Glifos, CaractereSemFonteEhAcusado) {
  // A plane-16 private-use character: no face draws it, so the check above
  // can see a missing glyph.
  EXPECT_EQ(sem_desenho(QString::fromUcs4(U"\U0010FFFD"), fonte_f(11)), 1);
}

// Runs of inked columns (any pixel unlike the top-left one, the background),
// left to right, as [first, last] pairs.
std::vector<std::pair<int, int>> colunas_com_tinta(const QImage& img) {
  const QColor fundo = img.pixelColor(0, 0);
  std::vector<std::pair<int, int>> trechos;
  for (int x = 0; x < img.width(); ++x) {
    bool tinta = false;
    for (int y = 0; y < img.height() && !tinta; ++y) tinta = img.pixelColor(x, y) != fundo;
    if (!tinta) continue;
    if (!trechos.empty() && trechos.back().second >= x - 2)
      trechos.back().second = x;
    else
      trechos.push_back({x, x});
  }
  return trechos;
}

TEST(Glifos, GlifoDesenhadoDoMenuNaColunaDosOutros) {
  MenuLateral menu(QPixmap(), false, nullptr);
  menu.resize(200, 700);
  menu.show();
  QAbstractButton* item = nullptr;
  for (const auto& p : PAGINAS)
    if (glifo_desenhado(p.glifo)) item = menu.item(QString::fromUtf8(p.chave));
  ASSERT_NE(item, nullptr);
  QAbstractButton* vizinho = menu.item("briefing");
  EXPECT_EQ(item->height(), vizinho->height());
  menu.marcar("inicio");
  const auto ref = colunas_com_tinta(vizinho->grab().toImage());
  ASSERT_GE(ref.size(), 2u);
  const int centro_ref = (ref[0].first + ref[0].second) / 2;

  struct Caso {
    const char* nome;
    std::function<void()> por;
    QColor tinta;
  };
  const std::vector<Caso> casos = {
      {"parado", [&] { menu.marcar("inicio"); }, QColor("#E9DCD5")},
      {"sob o cursor",
       [&] {
         menu.marcar("inicio");
         QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
         QApplication::sendEvent(item, &e);
       },
       QColor("#E9DCD5")},
      {"pagina atual", [&] { menu.marcar(QString::fromUtf8(PAGINAS[1].chave)); }, QColor("white")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.por();
    const QImage img = item->grab().toImage();
    const auto trechos = colunas_com_tinta(img);
    ASSERT_GE(trechos.size(), 2u) << "the glyph, then the title";
    const auto [de, ate] = trechos[0];
    EXPECT_NEAR((de + ate) / 2, centro_ref, 3) << "in the other glyphs' column";
    EXPECT_GE(ate - de + 1, 5);
    int da_cor = 0, linha_min = img.height(), linha_max = -1;
    for (int x = de; x <= ate; ++x)
      for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) == c.tinta) {
          ++da_cor;
          linha_min = std::min(linha_min, y);
          linha_max = std::max(linha_max, y);
        }
    EXPECT_GE(da_cor, 9) << "in the item's text colour";
    EXPECT_NEAR((linha_min + linha_max) / 2, img.height() / 2, 3) << "centred in the row";
    EXPECT_EQ(img.pixelColor(2, img.height() / 2), img.pixelColor(0, 0)) << "one background";
  }
}

}  // namespace
}  // namespace darevuze::ui
