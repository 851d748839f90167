// The table's tree column, the widths when the table is narrower than its
// columns, heading rows across the table, tips for cut cells and the sentence
// of an empty list.

#include "ui/kit/tabela.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "ui/kit/paleta.h"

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
  EXPECT_EQ(t->item("0.1")->foreground(0).color(), QColor(TEXTO_FECHADO));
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

// A flight number with its leg and the headings are never cut: short of room the
// other columns give theirs up; with room enough every cell is whole.
TEST(TabelaColunas, InteirasECabecalhosNuncaCortados) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai,
                            {{"voo", "Voo", 60, true},
                             {"chegada", "Chegada", 40, true},
                             {"de", "De", 300},
                             {"sit", "Situação", 300}},
                            4);
  lay->addWidget(quadro);
  pai.setMinimumSize(0, 0);
  t->setMinimumWidth(0);
  const QString longo = "Livre (Marina Duarte também reservou) e mais um tanto de texto";
  t->adicionar("1", {"ZAV2310  1/3", "15:40", "SBFL Florianópolis", longo});
  t->adicionar("2", {"ZAV1310", "17:00", "SBCT Curitiba", "Livre"});
  const int voo = t->fontMetrics().horizontalAdvance("ZAV2310  1/3");
  const int titulo = t->fontMetrics().horizontalAdvance("Chegada");
  for (int largura : {380, 520, 900, 1600}) {
    SCOPED_TRACE(largura);
    pai.resize(largura, 300);
    pai.show();
    QApplication::processEvents();
    EXPECT_GT(t->columnWidth(0), voo) << "the leg is whole";
    EXPECT_GT(t->columnWidth(1), titulo) << "the heading is whole";
    int soma = 0;
    for (int c = 0; c < 4; ++c) soma += t->columnWidth(c);
    EXPECT_LE(soma, t->viewport()->width()) << "nothing hidden past the edge";
  }
  EXPECT_GT(t->columnWidth(3), t->fontMetrics().horizontalAdvance(longo)) << "room for all";
  // Short of room, a longer leg widens its column at once.
  pai.resize(380, 300);
  QApplication::processEvents();
  const int antes = t->columnWidth(0);
  t->adicionar("3", {"ZAV2310  10/12  ☾", "17:40", "SBFL", "Livre"});
  EXPECT_GT(t->columnWidth(0), antes);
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

  // Too narrow for the long cell: it is cut, and its tip holds it whole.
  pai.resize(260, 300);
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

// Columns of `r` in the table's picture that hold ink: a pixel well darker
// than the light backgrounds of the rows (antialiased text, whatever the
// platform's rendering, has some).
std::vector<int> colunas_com_tinta(const QImage& img, const QRect& r) {
  std::vector<int> xs;
  for (int x = r.left(); x <= r.right(); ++x)
    for (int y = r.top(); y <= r.bottom(); ++y)
      if (QColor(img.pixel(x, y)).lightness() < 200) {
        xs.push_back(x);
        break;
      }
  return xs;
}

// A new pilot's logbook reads "Nenhum voo no di…" when the sentence sits in one
// narrow cell: it must read across the whole table, from its left edge.
TEST(TabelaVazia, FraseAtravessaATabelaDesdeABordaEsquerda) {
  const QString frase = "Nenhum voo no diário ainda: cada voo feito neste computador fica aqui.";
  for (int arvore : {0, 18}) {
    SCOPED_TRACE(arvore ? "com a coluna da árvore" : "sem ela");
    QWidget pai;
    auto* lay = new QVBoxLayout(&pai);
    auto [quadro, t] = tabela(&pai,
                              {{"data", "Data", 80},
                               {"voo", "Voo", 70},
                               {"trecho", "Trecho", 110},
                               {"aviao", "Aeronave", 130},
                               {"nota", "Nota", 45}},
                              4, arvore);
    lay->addWidget(quadro);
    t->adicionar_vazio("vazio", "trecho", frase);
    // Where callers read it, with the tag of a closed row.
    EXPECT_EQ(t->celula(0, "trecho"), frase);
    EXPECT_EQ(t->celula(0, "voo"), "");
    EXPECT_EQ(t->tags(0), QStringList{"fechado"});
    pai.resize(620, 240);
    pai.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pai));
    QApplication::processEvents();

    const QRect faixa = t->faixa_vazia();
    const int x0 = t->header()->sectionViewportPosition(arvore ? 1 : 0);
    const int x_trecho = t->header()->sectionViewportPosition(t->indice("trecho"));
    EXPECT_EQ(faixa.left(), x0);
    EXPECT_EQ(faixa.right(), t->viewport()->width() - 1);
    EXPECT_LE(t->fontMetrics().horizontalAdvance(frase) + 16, faixa.width());
    // Else its own cell would hold it, and nothing would be shown.
    ASSERT_GT(t->fontMetrics().horizontalAdvance(frase), t->columnWidth(t->indice("trecho")) + 40);

    const QImage img = t->viewport()->grab().toImage();
    const auto xs = colunas_com_tinta(img, faixa);
    ASSERT_FALSE(xs.empty()) << "the sentence is drawn";
    EXPECT_LT(xs.front(), x_trecho) << "it starts left of its own cell";
    EXPECT_GT(xs.back(), x_trecho + t->columnWidth(t->indice("trecho")))
        << "and runs past that cell's right edge";
  }
}

// A table without rows, such as the reservations of a pilot who has none,
// shows its sentence where the rows would be; a row takes its place.
TEST(TabelaVazia, TextoNoLugarDasLinhasSoSemLinhas) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 60}, {"b", "B", 60}, {"c", "C", 300}}, 4);
  lay->addWidget(quadro);
  const QString frase = "Você não tem reservas: os voos que reservar aparecem aqui.";
  t->definir_texto_vazio(frase);
  pai.resize(500, 240);
  pai.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pai));
  QApplication::processEvents();
  EXPECT_EQ(t->linhas(), 0);
  EXPECT_FALSE(t->selecionado().has_value());
  ASSERT_FALSE(t->faixa_vazia().isEmpty());
  const auto xs = colunas_com_tinta(t->viewport()->grab().toImage(), t->faixa_vazia());
  ASSERT_FALSE(xs.empty());
  EXPECT_GT(xs.back(), t->columnWidth(0) + t->columnWidth(1)) << "across the columns";

  // A row without text: no ink at all once the sentence is gone.
  t->adicionar("1", {"", "", ""});
  QApplication::processEvents();
  EXPECT_TRUE(t->faixa_vazia().isEmpty());
  EXPECT_TRUE(colunas_com_tinta(t->viewport()->grab().toImage(), t->viewport()->rect()).empty());
}

// By keyboard: tabbing in selects the first row that can be, arrows carry
// the selection, Enter is a double-click on it; the sentence of an empty list
// is never selected, by click or key, and Enter on it opens nothing.
TEST(TabelaTeclado, EnterComoDuploCliqueESelecaoSegueAsSetas) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto* antes = new QLineEdit(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 100}, {"b", "B", 300}}, 4);
  lay->addWidget(antes);
  lay->addWidget(quadro);
  QStringList abertos;
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [&, t = t](QTreeWidgetItem* it) {
    abertos << it->data(0, Qt::UserRole).toString();
  });
  pai.show();
  QApplication::setActiveWindow(&pai);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pai));

  t->adicionar("1", {"x1", "y1"});
  t->adicionar("2", {"x2", "y2"});
  antes->setFocus();
  QTest::keyClick(antes, Qt::Key_Tab);
  ASSERT_TRUE(t->hasFocus());
  EXPECT_EQ(t->selecionado(), "1");
  QTest::keyClick(t, Qt::Key_Down);
  EXPECT_EQ(t->selecionado(), "2");
  QTest::keyClick(t, Qt::Key_Return);
  QTest::keyClick(t, Qt::Key_Up);
  QTest::keyClick(t, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(abertos, QStringList({"2", "1"}));

  t->limpar();
  t->adicionar_vazio("vazio", "a", "Nenhum voo ainda.");
  antes->setFocus();
  QTest::keyClick(antes, Qt::Key_Tab);
  EXPECT_EQ(t->selecionado(), std::nullopt);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                    t->visualItemRect(t->item("vazio")).center());
  EXPECT_EQ(t->selecionado(), std::nullopt);
  QTest::keyClick(t, Qt::Key_Down);
  QTest::keyClick(t, Qt::Key_Return);
  EXPECT_EQ(t->selecionado(), std::nullopt);
  EXPECT_EQ(abertos.size(), 2);
}

}  // namespace
}  // namespace darevuze::ui
