/*
 * Exercises small Qt widgets (button, link, progress bar, card, live text, table) by sending them
 * events and then checking their colours, sizes, painted pixels and accessibility data. Most tests
 * walk a table of cases and build fresh widgets for each case, so no state passes from one to the
 * next. Painted results are read by grabbing or rendering a widget into an image, while two event
 * filters count layout requests and record repaints. Qt queues layouts and repaints, so tests that
 * depend on them run the event loop before looking. A QApplication must already exist when these
 * tests run.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/barra.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto_vivo.h"

namespace darevuze::ui {
namespace {

// The event goes straight to the widget, whatever the real pointer is doing, so the hover state
// changes only when a test calls this helper or sair_cursor.
void entrar_cursor(QWidget* w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(w, &e);
}
void sair_cursor(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

TEST(BotaoPlano, CoresDeCadaEstilo) {
  struct Caso {
    QString estilo;
    QString fundo, texto, sob_cursor;
  };
  // Each row gives the style, its normal background, its text colour and its background under the
  // pointer. The text colour is not expected to change on hover.
  const std::vector<Caso> casos = {
      {"principal", VERMELHO, "white", VINHO},
      {"secundario", "#EFE6DA", TEXTO, "#E2D5C5"},
      {"claro", CARTAO, VINHO, "#F6EEE6"},
      {"amarelo", AMARELO, ESCURO, "#F0B400"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estilo.toStdString());
    QWidget pai;
    Botao b(
        &pai, "Ok", [] {}, c.estilo);
    EXPECT_EQ(b.fundo(), c.fundo);
    EXPECT_EQ(b.cor(), c.texto);
    entrar_cursor(&b);
    EXPECT_EQ(b.fundo(), c.sob_cursor);
    sair_cursor(&b);
    EXPECT_EQ(b.fundo(), c.fundo);
    // The pointer has already left, so enabling again below must restore the normal background and
    // not the hover one.
    b.habilitar(false);
    EXPECT_EQ(b.fundo(), FUNDO_DESABILITADO);
    EXPECT_EQ(b.cor(), TEXTO_DESABILITADO);
    EXPECT_EQ(b.cursor().shape(), Qt::ArrowCursor);
    // Called with no argument, habilitar enables. Colours and pointer shape must all come back,
    // not just the background.
    b.habilitar();
    EXPECT_EQ(b.fundo(), c.fundo);
    EXPECT_EQ(b.cor(), c.texto);
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  }
}

TEST(BotaoPlano, AgeAoApertarSoQuandoHabilitado) {
  QWidget pai;
  int cliques = 0;
  Botao b(&pai, "Ok", [&] { ++cliques; });
  // No layout sizes this button, and QTest clicks at the centre of the widget, so it needs a real
  // area to be hit.
  b.resize(80, 30);
  pai.show();
  QTest::mousePress(&b, Qt::LeftButton);
  EXPECT_EQ(cliques, 1) << "acts on the press, before any release";
  QTest::mouseRelease(&b, Qt::LeftButton);
  EXPECT_EQ(cliques, 1);
  // Only the left button acts: a full right click leaves the count at 1.
  QTest::mouseClick(&b, Qt::RightButton);
  EXPECT_EQ(cliques, 1);

  b.habilitar(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(cliques, 1);
  entrar_cursor(&b);
  EXPECT_EQ(b.fundo(), FUNDO_DESABILITADO) << "a disabled button ignores hovering";
  sair_cursor(&b);
  EXPECT_EQ(b.fundo(), FUNDO_DESABILITADO);

  // Enabled under the pointer: normal colour until it leaves and enters again.
  entrar_cursor(&b);
  b.habilitar(true);
  EXPECT_EQ(b.fundo(), VERMELHO);
  sair_cursor(&b);
  entrar_cursor(&b);
  EXPECT_EQ(b.fundo(), VINHO);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(cliques, 2);
}

// The label each button was until it became a button: its pixels are the look.
QImage como_rotulo(const QString& texto, const QString& fundo, const QString& cor, QSize* tam) {
  // Serves as the reference picture for PintaComoORotuloQueEra: same text, font, colours and
  // padding, drawn by a plain QLabel. It also returns the label's natural size through tam.
  QLabel l(texto);
  l.setFont(fonte_f(10, true));
  l.setAlignment(Qt::AlignCenter);
  l.setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; padding: 7px 14px; }").arg(fundo, cor));
  // The style sheet must be applied before the size is asked for, otherwise the 14 and 7 pixel
  // padding might not be counted in sizeHint.
  l.ensurePolished();
  *tam = l.sizeHint();
  l.resize(*tam);
  // Both sides of the comparison are converted to this format, because images in different formats
  // do not compare equal; it also leaves transparency out of the result.
  return l.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(BotaoPlano, PintaComoORotuloQueEra) {
  // Four texts, four styles and two states make 32 comparisons. One text starts with a symbol and
  // two spaces, so spacing and glyph fallback are compared as well.
  const QStringList textos = {"Ok", "✈  Iniciar voo", "Encerrar e enviar", "Atualizar"};
  for (const QString& estilo : {"principal", "secundario", "claro", "amarelo"})
    for (const QString& texto : textos)
      for (bool ligado : {true, false}) {
        SCOPED_TRACE((estilo + " " + texto + (ligado ? "" : " desligado")).toStdString());
        Botao b(
            nullptr, texto, [] {}, estilo);
        // Must come before como_rotulo is called: the label is painted with the colours the button
        // reports at that moment, so a disabled button is compared with a label in the disabled
        // colours.
        b.habilitar(ligado);
        QSize tam;
        const QImage esperado = como_rotulo(texto, b.fundo(), b.cor(), &tam);
        EXPECT_EQ(b.sizeHint(), tam);
        // The button takes the label's size, not its own, so that the two images have the same
        // dimensions and can match pixel for pixel.
        b.resize(tam);
        EXPECT_EQ(b.grab().toImage().convertToFormat(QImage::Format_RGB32), esperado);
      }
}

// Presses by key and what a screen reader is told, for a button and a link.
TEST(BotaoPlano, TecladoELeitorDeTela) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  // Tab follows the order in which the widgets are created, so field, button and link are made in
  // the order the Tab presses below expect.
  auto* campo = new QLineEdit(&pai);
  int acoes = 0, links = 0;
  auto* b = new Botao(&pai, "✈  Iniciar voo", [&] { ++acoes; });
  b->atalho('i');
  auto* l = new Link(&pai, "Entrar na conta", [&] { ++links; });
  lay->addWidget(campo);
  lay->addWidget(b);
  lay->addWidget(l);
  pai.show();
  QApplication::setActiveWindow(&pai);
  // Keyboard focus and shortcuts work only in the active window; going on without it would make
  // the later checks fail for the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pai));
  campo->setFocus();

  // Focus has to arrive by a Tab press, since the outline depends on how it was gained: the mouse
  // click near the end must not show it.
  QTest::keyClick(campo, Qt::Key_Tab);
  ASSERT_TRUE(b->hasFocus());
  EXPECT_TRUE(b->contorno()) << "keyboard focus shows the outline";
  const QImage focado = b->grab().toImage();
  // Sampled at mid height from the left edge: columns 0 and 1 are outline, column 2 is already the
  // button's background, so the outline is exactly 2 pixels thick.
  EXPECT_EQ(focado.pixelColor(0, b->height() / 2), QColor("white"))
      << "2-px outline in text colour";
  EXPECT_EQ(focado.pixelColor(1, b->height() / 2), QColor("white"));
  EXPECT_EQ(focado.pixelColor(2, b->height() / 2), QColor(VERMELHO));
  // Space, Return and the keypad's Enter each act once, which takes the count from 0 to 3.
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(b, k);
  EXPECT_EQ(acoes, 3);
  // The shortcut is sent to the window while the button merely sits inside it; it counts as the
  // fourth action.
  QTest::keyClick(&pai, Qt::Key_I, Qt::AltModifier);
  EXPECT_EQ(acoes, 4) << "Alt+I";
  // The tooltip drops the leading symbol and adds the shortcut, while the accessible name checked
  // below keeps the text as it was given.
  EXPECT_EQ(b->toolTip(), "Iniciar voo (Alt+I)");

  QAccessibleInterface* ib = QAccessible::queryAccessibleInterface(b);
  ASSERT_NE(ib, nullptr);
  EXPECT_EQ(ib->role(), QAccessible::Button);
  EXPECT_EQ(ib->text(QAccessible::Name), "✈  Iniciar voo");
  EXPECT_TRUE(ib->state().focusable);
  QAccessibleInterface* il = QAccessible::queryAccessibleInterface(l);
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(il->role(), QAccessible::Button);
  EXPECT_EQ(il->text(QAccessible::Name), "Entrar na conta");
  ASSERT_NE(il->actionInterface(), nullptr);
  il->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Qt animates that press: it lands a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return links == 1; })) << "a screen reader's press";

  // The button still has the focus from the first Tab, so one more moves on to the link. The two
  // keys after it bring links from 1, the screen reader's press, to 3.
  QTest::keyClick(b, Qt::Key_Tab);
  ASSERT_TRUE(l->hasFocus());
  QTest::keyClick(l, Qt::Key_Return);
  QTest::keyClick(l, Qt::Key_Space);
  EXPECT_EQ(links, 3);

  // A click focuses without the outline; disabled takes no focus nor key.
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(acoes, 5);
  // Whether a click gives focus is left open here; what is required is that a focus gained that
  // way shows no outline.
  if (b->hasFocus()) EXPECT_FALSE(b->contorno());
  b->habilitar(false);
  EXPECT_FALSE(b->hasFocus());
  // Holds if the state is either not focusable or marked disabled, so a screen reader is never
  // told that the button can be used.
  EXPECT_FALSE(ib->state().focusable && !ib->state().disabled);
  campo->setFocus();
  QTest::keyClick(campo, Qt::Key_Tab);
  EXPECT_TRUE(l->hasFocus()) << "Tab skips the disabled button";
  // The shortcut and a click from code are two more ways in besides mouse and Tab; both must leave
  // the count at 5.
  QTest::keyClick(&pai, Qt::Key_I, Qt::AltModifier);
  b->click();
  EXPECT_EQ(acoes, 5);
}

// Fraction of the first row painted in the bar's colour.
double preenchido(Barra& b, const QColor& cor) {
  // Counts exact colour matches along row 0 and divides by the width, so bars of different widths
  // can be compared: 3 matching pixels out of 5 give 0.6.
  const QImage img = b.grab().toImage();
  int n = 0;
  for (int x = 0; x < img.width(); ++x)
    if (img.pixelColor(x, 0) == cor) ++n;
  return static_cast<double>(n) / img.width();
}

TEST(BarraProgresso, ValorPreso) {
  struct Caso {
    std::optional<double> v;
    double fracao;
  };
  // An absent value counts as 0, and values outside 0 to 1 are held at the nearer end: -0.5 gives
  // 0 and 1.7 gives 1.
  const std::vector<Caso> casos = {
      {std::nullopt, 0}, {-0.5, 0}, {0, 0}, {0.25, 0.25}, {0.5, 0.5}, {1, 1}, {1.7, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.v ? std::to_string(*c.v) : "ausente");
    QWidget pai;
    Barra b(&pai, VERDE, 6);
    // At 200 pixels a value of 0.25 fills 50, and the tolerance of 0.01 used below allows an error
    // of about 2 pixels.
    b.setFixedWidth(200);
    b.valor(c.v);
    EXPECT_DOUBLE_EQ(b.valor(), c.fracao);
    EXPECT_EQ(b.height(), 6);
    EXPECT_NEAR(preenchido(b, QColor(VERDE)), c.fracao, 0.01);
    // Only the track where nothing is filled.
    const QImage img = b.grab().toImage();
    // A full bar has no track left to see, so the last pixel is checked only below 1.
    if (c.fracao < 1) {
      EXPECT_EQ(img.pixelColor(img.width() - 1, 0), QColor(TRILHO));
    }
  }
}

TEST(BarraProgresso, EstreitaDesenhaComoDezPixels) {
  QWidget pai;
  Barra b(&pai);
  b.setMinimumWidth(0);
  b.setFixedWidth(5);
  b.valor(0.5);
  // Half of an assumed 10 pixels fills all of the 5 that exist.
  EXPECT_DOUBLE_EQ(preenchido(b, QColor(LARANJA)), 1.0);
  // 0.3 of the assumed 10 pixels is 3, and 3 of the 5 real ones make 0.6 of the bar.
  b.valor(0.3);
  EXPECT_NEAR(preenchido(b, QColor(LARANJA)), 0.6, 0.01);
}

TEST(BarraProgresso, GuardaOValorAoRedimensionar) {
  QWidget pai;
  Barra b(&pai);
  b.setFixedWidth(100);
  b.valor(0.5);
  // The fill must follow the value and not the old pixels: 50 pixels left over from the first
  // width would be only about 0.17 of 300.
  b.setFixedWidth(300);
  EXPECT_NEAR(preenchido(b, QColor(LARANJA)), 0.5, 0.01);
}

TEST(CartaoBranco, TituloEmMaiusculasECorpoComMargens) {
  for (const QString& titulo : {QString(), QString("Sua carreira")}) {
    SCOPED_TRACE(titulo.toStdString());
    QWidget pai;
    auto* lay = new QVBoxLayout(&pai);
    // With no margins around the card or inside its body's layout, the offsets measured below come
    // from the card alone.
    lay->setContentsMargins(0, 0, 0, 0);
    auto c = cartao(&pai, titulo);
    lay->addWidget(c.fora);
    auto* dentro = new QWidget(c.corpo);
    auto* lc = new QVBoxLayout(c.corpo);
    lc->setContentsMargins(0, 0, 0, 0);
    dentro->setFixedHeight(20);
    lc->addWidget(dentro);
    lc->addStretch(1);
    pai.resize(300, 200);
    pai.show();
    // Positions are valid only after the layout has run.
    QApplication::processEvents();

    auto* rot = c.fora->findChild<QLabel*>("cartao_titulo");
    const QPoint pos = dentro->mapTo(c.fora, QPoint(0, 0));
    // One pixel of border plus 14 of margin, the same on the right: in a window 300 wide the
    // content is left with 270.
    EXPECT_EQ(pos.x(), 1 + 14);
    if (titulo.isEmpty()) {
      EXPECT_EQ(rot, nullptr);
      EXPECT_EQ(pos.y(), 1 + 6) << "body 6 pixels below the border";
    } else {
      ASSERT_NE(rot, nullptr);
      EXPECT_EQ(rot->text(), "SUA CARREIRA");
      // With a title only the order is fixed, content below the label, not the exact distance.
      EXPECT_GT(pos.y(), rot->geometry().bottom());
    }
    EXPECT_EQ(c.fora->width() - (pos.x() + dentro->width()), 14 + 1);
  }
}

// Counts the layout requests its window gets.
class Leiautes : public QObject {
 public:
  int n = 0;

 protected:
  // Counts and then passes the event on through the base class, so watching a window does not
  // alter its layout.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++n;
    return QObject::eventFilter(o, e);
  }
};

// A figure that changes every second lays its window out again only when its
// width changes; one that takes the width it is given, never.
TEST(TextoVivo, LeiauteSoQuandoALarguraMuda) {
  struct Caso {
    const char* nome;
    QString antes, depois;
    bool encolhe;
    bool leiaute;
  };
  const std::vector<Caso> casos = {
      {"mesma largura", "24.030 ft", "24.050 ft", false, false},
      {"mais larga", "980 ft", "24.050 ft", false, true},
      {"mais estreita", "24.050 ft", "980 ft", false, true},
      {"largura dada", "980 ft", "24.050 ft", true, false},
  };
  const QFont fonte = fonte_consolas(12, true);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* t = new TextoVivo(c.antes, fonte, Qt::black, &janela);
    // Lets the text shrink down to 10 points; it then lives with the width it is given, so a
    // longer text needs no new layout.
    if (c.encolhe) t->encolher(10);
    l->addWidget(t);
    janela.resize(300, 80);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Lets the layouts caused by showing the window finish before the filter goes in, so that it
    // counts only what setText causes.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    Leiautes leiautes;
    janela.installEventFilter(&leiautes);
    t->setText(c.depois);
    QApplication::processEvents();
    EXPECT_EQ(leiautes.n > 0, c.leiaute);
    EXPECT_EQ(t->text(), c.depois);
    if (!c.encolhe) {
      // The wanted width is the text's advance rounded up to a whole pixel; rounding down could
      // cut off the last glyph.
      EXPECT_EQ(t->sizeHint().width(),
                static_cast<int>(std::ceil(QFontMetricsF(t->font()).horizontalAdvance(c.depois))));
    }
  }
}

TEST(TextoVivo, EncolheAteCaber) {
  struct Caso {
    int largura;
    int min_pt, max_pt;
  };
  const QString texto = QStringLiteral("16:22 (19:22Z)");
  // At 400 pixels the text keeps its 17 points, at 130 it settles somewhere between 11 and 16, and
  // at 20 it stops at the floor of 10 even though it does not fit.
  const std::vector<Caso> casos = {{400, 17, 17}, {130, 11, 16}, {20, 10, 10}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.largura);
    QWidget janela;
    auto* t = new TextoVivo(QStringLiteral("—"), fonte_f(17, true), Qt::black, &janela);
    t->encolher(10);
    t->setGeometry(0, 0, c.largura, 40);
    t->setText(texto);
    EXPECT_GE(t->pontos(), c.min_pt);
    EXPECT_LE(t->pontos(), c.max_pt);
    // The fit is promised only above the floor: at 10 points the text may be wider than the
    // widget.
    if (c.min_pt > 10) {
      QFont f = t->font();
      f.setPointSize(t->pontos());
      EXPECT_LE(QFontMetricsF(f).horizontalAdvance(texto), c.largura);
    }
  }
}

// The region a widget was last painted with.
class RegiaoPintada : public QObject {
 public:
  QRegion regiao;
  int n = 0;

 protected:
  // Each paint overwrites the region and raises n, so the region can be trusted as the result of
  // one change only while n is 1.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      regiao = static_cast<QPaintEvent*>(e)->region();
      ++n;
    }
    return QObject::eventFilter(o, e);
  }
};

QImage imagem_vivo(QWidget* w) {
  QImage i(w->size(), QImage::Format_ARGB32_Premultiplied);
  // A loud fill makes any pixel the widget leaves unpainted stand out in the comparison.
  i.fill(Qt::magenta);
  w->render(&i);
  return i;
}

// A new text paints again only from its first changed glyph on, and what is
// left of that, painted before, is exactly what a whole paint of the new text gives.
TEST(TextoVivo, RepintaDesdeOPrimeiroGlifoMudado) {
  struct Caso {
    QString antes, depois;
    bool inteiro;  // the whole widget painted again
  };
  // From "24.030 ft" to "24.050 ft" the first four characters stay, so painting starts after them;
  // from "24.050 ft" to "4.050 ft" the very first glyph differs and everything is painted again.
  const std::vector<Caso> casos = {
      {"24.030 ft", "24.050 ft", false}, {"24.050 ft", "4.050 ft", true},
      {"980 ft", "24.050 ft", true},     {"1.234 fpm", "1.234", false},
      {"1.234", "1.234 fpm", false},     {"16:22 (19:22Z)", "16:23 (19:23Z)", false},
      {"—", "16:22 (19:22Z)", true},
  };
  for (const bool encolhe : {false, true})
    for (const auto& c : casos) {
      SCOPED_TRACE((c.antes + " → " + c.depois).toStdString() + (encolhe ? " (encolhe)" : ""));
      QWidget janela;
      auto* l = new QVBoxLayout(&janela);
      auto* t = new TextoVivo(c.antes, fonte_f(17, true), QColor(VINHO), &janela);
      if (encolhe) t->encolher(10);
      t->fundo(QColor(CARTAO));
      l->addWidget(t);
      janela.resize(encolhe ? 120 : 300, 80);
      janela.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      // The old picture is taken before the filter is installed and before the text changes; it is
      // the base that the partial paint must complete.
      QImage quadro = imagem_vivo(t);

      RegiaoPintada pinturas;
      t->installEventFilter(&pinturas);
      t->setText(c.depois);
      for (int i = 0; i < 5 && pinturas.n == 0; ++i) QApplication::processEvents();
      ASSERT_EQ(pinturas.n, 1);
      // When the text may shrink, a new size can move every glyph, so the left edge is not
      // checked; the picture comparison at the end still is.
      if (!encolhe) {
        EXPECT_EQ(pinturas.regiao.boundingRect().left() == 0, c.inteiro);
      }
      // Only that region painted over the old picture.
      const QRegion regiao = pinturas.regiao;
      QPainter p(&quadro);
      // The region's own corner is the target offset, so the repainted part lands where it sits in
      // the widget.
      t->render(&p, regiao.boundingRect().topLeft(), regiao);
      p.end();
      EXPECT_EQ(quadro, imagem_vivo(t));
    }
}

// Shrunk to fit, a text takes the size a fresh figure would give it, whatever
// texts came before.
TEST(TextoVivo, EncolheIgualDepoisDeOutrosTextos) {
  const std::vector<QString> textos = {
      "—", "16:22 (19:22Z)", "9 kt", "16:22 (19:22Z) 16:22", "35.000 ft", "—", "1.234.567 kg",
  };
  for (const int largura : {60, 110, 160, 400}) {
    SCOPED_TRACE(largura);
    QWidget janela;
    auto* t = new TextoVivo(textos.front(), fonte_f(17, true), Qt::black, &janela);
    t->encolher(10);
    t->setGeometry(0, 0, largura, 40);
    for (const QString& texto : textos) {
      SCOPED_TRACE(texto.toStdString());
      t->setText(texto);
      QWidget outra;
      auto* novo = new TextoVivo(texto, fonte_f(17, true), Qt::black, &outra);
      // The fresh figure gets its text, width and shrinking in another order than t did, so the
      // size must depend on the final state and not on the path to it.
      novo->setGeometry(0, 0, largura, 40);
      novo->encolher(10);
      EXPECT_EQ(t->pontos(), novo->pontos());
    }
  }
}

TEST(TabelaKit, EtiquetasSelecaoEColunas) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 100}, {"b", "B", 300}}, 4);
  lay->addWidget(quadro);
  struct Linha {
    QString id;
    QStringList tags;
    QColor fundo, texto;
  };
  // An invalid colour means that the tag sets no brush there. The last row carries two tags at
  // once: one gives the background, the other the text colour.
  const std::vector<Linha> linhas = {
      {"1", {}, QColor(), QColor()},
      {"2", {"par"}, QColor("#FBF8F4"), QColor()},
      {"3", {"fechado"}, QColor(), QColor(TEXTO_FECHADO)},
      {"4", {"separador"}, QColor(ESCURO2), QColor("white")},
      {"5", {"aprovado"}, QColor(), QColor(VERDE)},
      {"6", {"pendente"}, QColor(), QColor(COR_AMBAR)},
      {"7", {"par", "reprovado"}, QColor("#FBF8F4"), QColor(VERMELHO)},
  };
  for (const auto& l : linhas) t->adicionar(l.id, {"x" + l.id, "y" + l.id}, l.tags);
  ASSERT_EQ(t->linhas(), static_cast<int>(linhas.size()));
  for (int i = 0; i < t->linhas(); ++i) {
    SCOPED_TRACE(i);
    const auto& l = linhas[i];
    auto* it = t->topLevelItem(i);
    EXPECT_EQ(t->id(i), l.id);
    EXPECT_EQ(t->celula(i, "b"), "y" + l.id);
    EXPECT_EQ(t->tags(i), l.tags);
    for (int c = 0; c < 2; ++c) {
      if (l.fundo.isValid())
        EXPECT_EQ(it->background(c).color(), l.fundo);
      else
        EXPECT_EQ(it->background(c).style(), Qt::NoBrush);
      if (l.texto.isValid())
        EXPECT_EQ(it->foreground(c).color(), l.texto);
      else
        EXPECT_EQ(it->foreground(c).style(), Qt::NoBrush);
    }
  }

  EXPECT_FALSE(t->selecionado().has_value());
  t->selecionar("3");
  // Selecting a second row replaces the first, and an unknown id further down leaves the selection
  // as it was.
  t->selecionar("5");
  ASSERT_TRUE(t->selecionado().has_value());
  EXPECT_EQ(*t->selecionado(), "5");
  EXPECT_EQ(t->selectedItems().size(), 1);
  t->selecionar("nenhum");
  EXPECT_EQ(*t->selecionado(), "5");

  // Extra width is shared in proportion to the columns' widths.
  pai.resize(900, 400);
  pai.show();
  QApplication::processEvents();
  const int livre = t->viewport()->width();
  // The base widths add up to 400, so only a wider viewport has extra space to share out.
  ASSERT_GT(livre, 400);
  EXPECT_EQ(t->columnWidth(0) + t->columnWidth(1), livre);
  // Base widths of 100 and 300 keep their 1 to 3 ratio when widened; the 3 pixels of tolerance
  // absorb rounding.
  EXPECT_NEAR(t->columnWidth(1), 3 * t->columnWidth(0), 3);
  EXPECT_GE(t->minimumSizeHint().height(), 4 * ALTURA_LINHA);

  t->limpar();
  EXPECT_EQ(t->linhas(), 0);
  EXPECT_FALSE(t->selecionado().has_value());
}

}  // namespace
}  // namespace darevuze::ui
