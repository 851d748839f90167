// Text from outside (the site's errors, the profile, the reservations) reaches
// boxes, labels, the status line and tips: markup in it must show as typed, and
// a link in it must never become something to click.

#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "apoio.h"
#include "ui/kit/rotulo_cortado.h"
#include "ui/kit/tabela.h"

namespace darevuze::ui::teste {
namespace {

const QString LINK =
    QStringLiteral("<a href='file:///tmp/atualizar.desktop'>Clique aqui para atualizar</a>");

// What a tip shows, as the pilot reads it.
QString lido(const QString& dica) {
  if (!Qt::mightBeRichText(dica)) return dica;
  QTextDocument d;
  d.setHtml(dica);
  return d.toPlainText();
}

// Every label of `w` that holds text looking like markup must show it plain.
void sem_html(QWidget* w) {
  for (QLabel* r : w->findChildren<QLabel*>()) {
    if (!Qt::mightBeRichText(r->text())) continue;
    SCOPED_TRACE(r->objectName().toStdString() + ": " + r->text().toStdString());
    EXPECT_EQ(r->textFormat(), Qt::PlainText);
    EXPECT_FALSE(r->openExternalLinks());
  }
}

TEST(TextoPlano, CaixasMostramOHtmlComoTexto) {
  struct Caso {
    const char* nome;
    std::function<void(DialogosQt&, const QString&)> mostrar;
  };
  const std::vector<Caso> casos = {
      {"erro", [](DialogosQt& d, const QString& t) { d.erro(nullptr, t); }},
      {"informação (resultado do voo)",
       [](DialogosQt& d, const QString& t) { d.informar(nullptr, t); }},
      {"pergunta",
       [](DialogosQt& d, const QString& t) {
         d.perguntar_sim_nao(nullptr, t, Dialogos::Resposta::nao);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    bool viu = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!m || viu) return;
      viu = true;
      EXPECT_EQ(m->textFormat(), Qt::PlainText);
      // The label the box draws its text with.
      auto* r = m->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      EXPECT_NE(r, nullptr);
      if (r) {
        EXPECT_EQ(r->text(), LINK);
        EXPECT_EQ(r->textFormat(), Qt::PlainText);
      }
      m->done(QMessageBox::Ok);
    });
    vigia.start();
    DialogosQt d;
    c.mostrar(d, LINK);
    EXPECT_TRUE(viu);
  }
}

// A tip shows the cut text of a cell or of the status line as typed.
TEST(TextoPlano, DicasMostramOHtmlComoTexto) {
  QWidget pai;
  auto* lay = new QVBoxLayout(&pai);
  auto [quadro, t] = tabela(&pai, {{"a", "A", 60}, {"b", "B", 60}}, 4);
  lay->addWidget(quadro);
  const QString longo = QStringLiteral("<b>SBGR</b> ") + LINK + QStringLiteral("  &amp; mais");
  t->adicionar("1", {longo, "b"});
  auto* status = new RotuloCortado(longo, &pai);
  status->setMaximumWidth(80);
  lay->addWidget(status);
  pai.resize(300, 240);
  pai.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pai));
  QApplication::processEvents();
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  ASSERT_TRUE(status->cortado());

  auto dica = [](QWidget* alvo, QPoint p) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QHelpEvent e(QEvent::ToolTip, p, alvo->mapToGlobal(p));
    QApplication::sendEvent(alvo, &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const QRect celula = t->visualRect(t->model()->index(0, 0));
  EXPECT_EQ(lido(dica(t->viewport(), celula.center())), longo);
  EXPECT_EQ(lido(dica(status, status->rect().center())), longo);
  QToolTip::hideText();
}

// The site's words with markup and a link: the profile on the pilot line and
// the home page, an error in its box, the log and the status line.
TEST_F(Janela, TextosDoSiteComHtmlAparecemComoTexto) {
  const Json r = reserva(101, "<i>ZAV1204</i>",
                         {{"cidade_origem", LINK.toStdString()},
                          {"cidade_destino", "<b>Rio</b> de Janeiro"},
                          {"modelo", "<img src='file:///tmp/x.png'>A320"}});
  App& a = conectado(perfil(
      Json::array({r}), {{"piloto", {{"nome", LINK.toStdString()}, {"codigo", "<b>ZIV001</b>"}}},
                         {"patente", "<h1>Comandante</h1>"},
                         {"proxima_patente", {{"nome", "<u>Chefe</u>"}, {"horas", 50}}}}));
  ESPERAR_QUE(a.rotulo_piloto()->text().startsWith(LINK), 5000);
  EXPECT_EQ(a.rotulo_piloto()->text(), LINK + "  ·  <b>ZIV001</b>  ·  <h1>Comandante</h1>");
  sem_html(&a);

  site.rota("GET /api/acars/historico", Resposta{500, Json{{"erro", LINK.toStdString()}}.dump()});
  a.ir("historico");
  ESPERAR_IGUAL(dialogos->caixas.size(), std::size_t{1}, 5000);
  EXPECT_EQ(dialogos->caixas[0].tipo, "erro");
  EXPECT_EQ(dialogos->caixas[0].texto, LINK.toStdString());
  EXPECT_TRUE(no_log("Erro: " + LINK.toStdString()));
  EXPECT_EQ(a.rotulo_ultimo_log()->text(), QStringLiteral("Erro: ") + LINK);
  EXPECT_EQ(a.rotulo_ultimo_log()->textFormat(), Qt::PlainText);
  sem_html(&a);
}

}  // namespace
}  // namespace darevuze::ui::teste
