// The table's tree column, the widths when the table is narrower than its
// columns, heading rows across the table and tips for cut cells.

#include "ui/kit/tabela.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace darevuze::ui {
namespace {

TEST(TabelaArvore, ColunaDaArvoreFixaELinhasDentroDeLinhas) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 100}, {"b", "B", 300}}, 4, 18);
  lay->addWidget(quadro);
  EXPECT_EQ(t->columnCount(), 3);
  EXPECT_EQ(t->headerItem()->text(0), "");
  EXPECT_EQ(t->headerItem()->text(1), "A");
  EXPECT_EQ(t->indice("a"), 1);
  EXPECT_EQ(t->indice("b"), 2);

  t->adicionar("0", {"x0", "y0"}, {"viagem"});
  t->adicionar("0.0", {"", "perna 0"}, {}, "0");
  t->adicionar("0.1", {"", "perna 1"}, {"fechado"}, "0");
  t->adicionar("1", {"x1", "y1"});
  // A parent that does not exist: the row goes to the top.
  t->adicionar("solta", {"x", "y"}, {}, "nenhum");
  EXPECT_EQ(t->linhas(), 3);
  ASSERT_NE(t->item("0.1"), nullptr);
  EXPECT_EQ(t->item("0")->childCount(), 2);
  EXPECT_TRUE(t->item("0")->isExpanded());
  EXPECT_EQ(t->celula(1, "a"), "x1");
  EXPECT_EQ(t->celula_de("0.1", "b"), "perna 1");
  EXPECT_EQ(t->tags_de("0.1"), QStringList{"fechado"});
  EXPECT_EQ(t->item("0.1")->foreground(0).color(), QColor("#A39890"));
  EXPECT_EQ(t->item("nada"), nullptr);
  EXPECT_EQ(t->celula_de("nada", "a"), "");
  t->selecionar("0.1");
  EXPECT_EQ(t->selecionado(), QString("0.1"));

  pai.resize(900, 300);
  pai.show();
  QApplication::processEvents();
  const int livre = t->viewport()->width() - 18;
  EXPECT_EQ(t->columnWidth(0), 18);
  EXPECT_EQ(t->columnWidth(1) + t->columnWidth(2), livre);
  EXPECT_NEAR(t->columnWidth(2), 3 * t->columnWidth(1), 3);
}

TEST(TabelaArvore, MaisEstreitaQueAsColunasRepartePorIgual) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 200}, {"b", "B", 600}}, 4);
  lay->addWidget(quadro);
  pai.setMinimumSize(0, 0);
  t->setMinimumWidth(0);
  pai.resize(420, 300);
  pai.show();
  QApplication::processEvents();
  const int livre = t->viewport()->width();
  ASSERT_LT(livre, 800);
  // The last column ends at the edge: nothing is hidden past it.
  EXPECT_EQ(t->columnWidth(0) + t->columnWidth(1), livre);
  EXPECT_NEAR(t->columnWidth(1), 3 * t->columnWidth(0), 3);
}

TEST(TabelaArvore, SeparadorAtravessaALinhaEDicaMostraOTextoCortado) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 60}, {"b", "B", 60}, {"c", "C", 300}}, 4);
  lay->addWidget(quadro);
  const QString longo = "Um texto bem mais comprido do que a coluna";
  t->adicionar("1", {"", longo, ""}, {"separador"});
  t->adicionar("2", {longo, "b", "c"});
  EXPECT_TRUE(t->isFirstColumnSpanned(0, QModelIndex()));
  EXPECT_FALSE(t->isFirstColumnSpanned(1, QModelIndex()));
  // The text stays in its own cell.
  EXPECT_EQ(t->celula(0, "b"), longo);
  EXPECT_EQ(t->celula(0, "a"), "");

  pai.resize(500, 300);
  pai.show();
  QApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pai));
  auto dica_em = [&](const QRect& celula) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QHelpEvent e(QEvent::ToolTip, celula.center(), t->viewport()->mapToGlobal(celula.center()));
    QApplication::sendEvent(t->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(dica_em(t->visualRect(t->model()->index(1, 0))), longo);
  EXPECT_EQ(dica_em(t->visualRect(t->model()->index(1, 2))), QString());
  QToolTip::hideText();
}

}  // namespace
}  // namespace darevuze::ui
