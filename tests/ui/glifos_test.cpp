// Every glyph the window shows has a face that draws it, on this machine's fonts
// (the scripts install a fallback face for the ones the default faces lack).

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QTextLayout>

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
  for (const auto& p : PAGINAS) textos << QString::fromUtf8(p.glifo);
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

}  // namespace
}  // namespace darevuze::ui
