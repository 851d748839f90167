// What a screen reader and the keyboard find in the window filled with the
// capture tool's demo data: every control named and reachable by Tab, the
// flight figures read with their units, the phase change announced, and the
// palette's text colours readable on their backgrounds.

#include "ui/kit/acessivel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

#include "apoio.h"
#include "sources/fontes.h"
#include "tools/capturas/demo.h"
#include "tracker/rastreador.h"
#include "ui/dialogo_config.h"
#include "ui/kit/botao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_vivo.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"
#include "ui/pagina_voo.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

// ---- contrast ----

double luminancia(const QColor& c) {
  // Undoes the sRGB curve of one channel, given from 0 to 1: a straight line near black, a power
  // curve above it. For #777777, 119/255 is about 0.467, which comes out as about 0.184.
  const auto canal = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so black gives 0 and white gives 1, and a grey gives the value of its
  // single channel.
  return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

double contraste(const QColor& a, const QColor& b) {
  // The lighter colour goes on top whichever argument holds it, so the ratio is at least 1 and the
  // order of the arguments does not matter. The 0.05 keeps black from dividing by zero: white on
  // black is 1.05 / 0.05 = 21.
  const double la = luminancia(a), lb = luminancia(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Contraste, ContaComoOWcag) {
  EXPECT_NEAR(contraste(Qt::black, Qt::white), 21.0, 1e-9);
  // The grey has a luminance of about 0.184, so 1.05 / 0.234 gives about 4.48, just short of the
  // 4.5 asked of normal text below.
  EXPECT_NEAR(contraste(QColor("#777777"), Qt::white), 4.48, 0.01);
  EXPECT_DOUBLE_EQ(contraste(QColor(VINHO), QColor(CARTAO)),
                   contraste(QColor(CARTAO), QColor(VINHO)));
}

// Every text colour of the window on each background it is drawn on.
const ParContraste PARES[] = {
    {"texto na página", TEXTO, FUNDO},
    {"texto no cartão", TEXTO, CARTAO},
    {"botão secundário", TEXTO, "#EFE6DA"},
    {"botão secundário sob o cursor", TEXTO, "#E2D5C5"},
    {"linha selecionada", TEXTO, "#F9D9B8"},
    {"legendas no cartão", SUAVE, CARTAO},
    {"legendas na página", SUAVE, FUNDO},
    {"títulos da tabela", SUAVE, "#F3ECE3"},
    {"título da tabela sob o cursor", SUAVE, "#EDE3D7"},
    {"linha de registro na barra de status", SUAVE, "#EFE6DA"},
    {"textos sobre linhas pares", SUAVE, "#FBF8F4"},
    {"botão principal", "white", VERMELHO},
    {"botão principal sob o cursor", "white", VINHO},
    {"linha separadora", "white", ESCURO2},
    {"botão claro", VINHO, CARTAO},
    {"botão claro sob o cursor", VINHO, "#F6EEE6"},
    {"links na página", VINHO, FUNDO},
    {"botão amarelo", ESCURO, AMARELO},
    {"botão amarelo sob o cursor", ESCURO, "#F0B400"},
    {"botão desligado", TEXTO_DESABILITADO, FUNDO_DESABILITADO, true},
    {"linha fechada / lista vazia", TEXTO_FECHADO, CARTAO},
    {"linha fechada par", TEXTO_FECHADO, "#FBF8F4"},
    {"em análise", COR_AMBAR, CARTAO},
    {"em análise, linha par", COR_AMBAR, "#FBF8F4"},
    {"simulador aguardando", COR_AMBAR, "#EFE6DA"},
    {"aprovado", VERDE, CARTAO},
    {"simulador conectado", VERDE, "#EFE6DA"},
    {"erros e reprovados", VERMELHO, CARTAO},
    {"alertas do voo", VERMELHO, "#FBF8F4"},
    {"itens do menu", "#E9DCD5", ESCURO},
    {"item do menu sob o cursor", "#E9DCD5", ESCURO2},
    {"versão no menu", TEXTO_VERSAO_MENU, ESCURO},
    {"versão no login", "#B89A92", ESCURO},
    {"configurações no menu, legendas do mini painel", "#C9B8B0", ESCURO},
    {"nome da companhia", AMARELO, ESCURO},
    {"nota do mini painel", "#E8D9CF", ESCURO},
    {"nota prevista média (34 pt)", LARANJA, CARTAO, true},
    {"gráfico vazio", TEXTO_GRAFICO_VAZIO, CARTAO},
};

// Landing classes written in their colours: the touchdown line of the flight
// page, and the rate of the landing notice (26 pt).
TEST(Contraste, ClassesDePousoComoTexto) {
  for (const double fpm : {50.0, 150.0, 300.0, 420.0, 600.0, 900.0}) {
    const auto [classe, cor] = rastreio::classe_pouso(fpm);
    // Each class colour is tried at both sizes, because cor_texto_classe picks the shade by size:
    // large text passes at 3:1, while normal text needs 4.5:1.
    for (const bool grande : {false, true}) {
      const double r = contraste(QColor(cor_texto_classe(cor, grande)), QColor(CARTAO));
      EXPECT_GE(r, grande ? 3.0 : 4.5) << classe << (grande ? " (26 pt)" : "") << " = " << r;
    }
  }
}

TEST(Contraste, TextosDaPaletaSobreSeusFundos) {
  for (const auto& p : PARES) {
    const double r = contraste(QColor(p.texto), QColor(p.fundo));
    // Pairs that set the last field in PARES, such as the disabled button and the 34 pt score,
    // pass at 3:1; the others need 4.5:1.
    const double minimo = p.basta_3 ? 3.0 : 4.5;
    EXPECT_GE(r, minimo) << p.onde << ": " << p.texto << " sobre " << p.fundo << " = " << r;
  }
}

// ---- names read aloud ----

TEST(NomeFalado, FiguraComLegendaEUnidade) {
  struct Caso {
    QString legenda, valor, unidade, nome;
  };
  // The unit may come inside the value ("250 kt") or in its own field ("-1.234" with "fpm"), and
  // both must be spoken as words. A dash is read as "sem valor" with its unit dropped, and an
  // empty caption leaves the value alone, without a comma.
  const std::vector<Caso> casos = {
      {"Altitude", "12.345 ft", "", "Altitude, 12.345 pés"},
      {"Razão vertical", "-1.234", "fpm", "Razão vertical, -1.234 pés por minuto"},
      {"Razão vertical", "-850 fpm", "", "Razão vertical, -850 pés por minuto"},
      {"Vel. indicada", "250 kt", "", "Vel. indicada, 250 nós"},
      {"Distância voada", "185 nm", "", "Distância voada, 185 milhas náuticas"},
      {"Combustível usado", "832 kg", "", "Combustível usado, 832 quilos"},
      {"Chegada prevista", "19:45Z", "", "Chegada prevista, 19:45 UTC"},
      {"Altitude", "—", "ft", "Altitude, sem valor"},
      {"", "Suave", "", "Suave"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor.toStdString());
    EXPECT_EQ(nome_figura(c.legenda, c.valor, c.unidade), c.nome);
  }
  // The caption is set while the text is still a dash, and the number comes afterwards. The name
  // must follow the later setText, or a screen reader would go on hearing the old value.
  TextoVivo v("—", fonte_f(12), Qt::black, nullptr);
  v.legenda("Altitude");
  v.setText("30 ft");
  EXPECT_EQ(v.accessibleName(), "Altitude, 30 pés");
}

// ---- the window ----

bool interativo(QWidget* w) {
  // The widget kinds that andar holds to the rules for controls. A spin box is not in the list
  // itself, but the line edit inside it is.
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

// The class name stands in for a missing object name, so that each error line still points at
// something.
QString nome_de(QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                   : w->objectName();
}

// Walks the accessible tree under `raiz`, visible parts only; what is wrong
// with an interactive element, one line each.
void andar(QAccessibleInterface* i, QStringList& erros, int& vistos) {
  // Returning here drops the whole subtree, so controls on hidden pages are neither checked nor
  // counted in `vistos`.
  if (!i || i->state().invisible) return;
  // Some accessible elements have no widget behind them. `w` is then null, the checks below are
  // skipped and only the children are walked.
  auto* w = qobject_cast<QWidget*>(i->object());
  // A pointing hand says "press me": then it must be a control, not a label.
  if (w && !interativo(w) && w->isVisible() && w->testAttribute(Qt::WA_SetCursor) &&
      w->cursor().shape() == Qt::PointingHandCursor)
    erros << nome_de(w) + ": parece um botão, mas é " +
                 QString::fromUtf8(w->metaObject()->className());
  if (w && interativo(w) && w->isVisible()) {
    ++vistos;
    const QString quem = nome_de(w);
    // With a plain text or client role, a screen reader would not tell the user that this element
    // can be operated.
    if (i->role() == QAccessible::StaticText || i->role() == QAccessible::Client)
      erros << quem + ": papel " + QString::number(i->role());
    if (i->text(QAccessible::Name).trimmed().isEmpty()) erros << quem + ": sem nome";
    // A list's chosen item is no name: on Windows its name is empty.
    if (qobject_cast<QComboBox*>(w) && w->accessibleName().isEmpty())
      erros << quem + ": sem nome (só o valor escolhido)";
    // A disabled control may refuse the focus; an enabled one may not, or the keyboard could not
    // reach it.
    if (w->isEnabled() && !i->state().focusable) erros << quem + ": não recebe o foco";
    if (auto* t = i->tableInterface()) {
      // The headings come first among a table's children.
      for (int c = 0; c < t->columnCount(); ++c) {
        QAccessibleInterface* h = i->child(c);
        if (!h || h->role() != QAccessible::ColumnHeader)
          erros << quem + ": sem cabeçalho na coluna " + QString::number(c);
      }
    }
    // The walk ends at a table or tree: its headings were checked above, and its cells are data,
    // not controls of their own.
    if (i->role() == QAccessible::Table || i->role() == QAccessible::Tree) return;
  }
  for (int k = 0; k < i->childCount(); ++k) andar(i->child(k), erros, vistos);
}

class Acessivel : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    abrir(true);
    encher_janela(*app);
    encher_briefing(*app);
    QApplication::setActiveWindow(app.get());
    // Keyboard focus exists only in an active window, and the Tab test reads it from QApplication.
    // A failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
  }

  // Fails on any error found by andar, and also when fewer than `minimo` controls were seen.
  // Without that minimum, an empty or hidden tree would pass with nothing checked.
  void conferir(QWidget* raiz, const QString& onde, int minimo) {
    QStringList erros;
    int vistos = 0;
    andar(QAccessible::queryAccessibleInterface(raiz), erros, vistos);
    EXPECT_TRUE(erros.isEmpty()) << onde.toStdString() << ":\n  "
                                 << erros.join("\n  ").toStdString();
    EXPECT_GE(vistos, minimo) << onde.toStdString();
  }

  // A flight of the test source, `segundos` in, shown on the flight page.
  void voo_em(int segundos) {
    const fontes::Coord sbgr{-23.4356, -46.4731}, sbrj{-22.9105, -43.1631};
    // Only the first call builds the flight; later calls carry on with it. `segundos` counts from
    // the start of the flight, not from the last call: voo_em(5) feeds seconds 0 to 5, and
    // voo_em(6) after it feeds just second 6.
    if (!app->controle().voo()) {
      fonte_ = std::make_unique<fontes::FonteTeste>(sbgr, sbrj, 24000, 240, false, rel_);
      // The plain pointer is taken before the source is moved into the flight, which owns it from
      // then on. It may be used only while that flight exists.
      const fontes::FonteTeste* leituras = fonte_.get();
      leituras_ = leituras;
      const Json info = {{"voo_id", 7},
                         {"numero", "ZAV1204"},
                         {"origem", "SBGR"},
                         {"destino", "SBRJ"},
                         {"matricula", "PR-ZVA"},
                         {"partida_local", "18:30"},
                         {"chegada_local", "19:45"}};
      app->controle()._assumir(
          std::make_shared<voo::Voo>(
              site::Site("http://127.0.0.1:9"), info, std::move(fonte_), nullptr, std::nullopt,
              rel_, std::filesystem::path(pasta.path().toStdU16String()) / "v.json"),
          info);
      app->pagina_voo()->iniciado(info);
    }
    voo::Voo& v = *app->controle().voo();
    for (; t_ <= segundos; ++t_) {
      // The clock moves before the reading is handed over, and also for a second that yields no
      // reading, so the tracker's time keeps pace with `t_`.
      rel_.avancar(1);
      const auto a = leituras_->ler_em(t_);
      if (!a) continue;
      // Guards the tracker and the latest sample while both change together. It is held for one
      // reading at a time and is released before the window is refreshed below.
      std::lock_guard lk(v.trava);
      v.r.amostra(*a, 1);
      v.amostra = a;
    }
    app->_mostrar_estado();
  }

  // One virtual clock drives both the source and the flight. Janela::TearDown destroys the window
  // before the fixture's members go, so the clock outlives it.
  RelogioVirtual rel_;
  std::unique_ptr<fontes::FonteTeste> fonte_;
  const fontes::FonteTeste* leituras_ = nullptr;
  // The next second to feed; it is kept between calls to voo_em.
  int t_ = 0;
};

TEST_F(Acessivel, ArvoreDeCadaPaginaTemNomesPapeisEFoco) {
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    app->ir(chave);
    // The log page may show no control at all, so its minimum is 0; the other pages must show at
    // least one.
    conferir(app->quadro(chave), "página " + chave, chave == "registro" ? 0 : 1);
  }
  conferir(app->menu(), "menu", 10);
  // The same call opens and closes the mini panel, so it is repeated after the check to leave the
  // panel closed.
  app->alternar_mini();
  ASSERT_TRUE(app->mini());
  conferir(app->mini(), "mini painel", 1);
  app->alternar_mini();
  app->configuracoes();
  ASSERT_TRUE(app->dialogo_config());
  conferir(app->dialogo_config(), "configurações", 4);
  app->dialogo_config()->close();
  app->mostrar_tela("login");
  conferir(app->tela_login(), "login", 4);
}

TEST_F(Acessivel, FigurasDoVooComLegendaEUnidade) {
  app->ir("voo");
  // The flight must be far enough along for real figures: one without a value is read as "sem
  // valor" and would match none of the patterns below.
  voo_em(130);
  app->alternar_mini();
  ASSERT_TRUE(app->mini());
  // Anchored at both ends, so an abbreviation left after the number fails. The dot in the class
  // admits thousands such as "12.345".
  const QRegularExpression numero_pes(QStringLiteral("^Altitude, [\\d.]+ pés$"));
  struct Caso {
    QWidget* w;
    QRegularExpression nome;
  };
  PaginaVoo& pv = *app->pagina_voo();
  const std::vector<Caso> casos = {
      {pv.valor("alt"), numero_pes},
      {pv.valor("ias"), QRegularExpression("^Vel. indicada, \\d+ nós$")},
      {pv.valor("vs"), QRegularExpression("^Razão vertical, -?[\\d.]+ pés por minuto$")},
      {pv.valor("dist"), QRegularExpression("^Distância voada, [\\d.]+ milhas náuticas$")},
      {pv.valor("usado"), QRegularExpression("^Combustível usado, [\\d.]+ quilos$")},
      {app->mini()->findChild<QWidget*>("mini_alt"), numero_pes},
      {app->mini()->findChild<QWidget*>("mini_vs"),
       QRegularExpression("^Razão vertical, -?[\\d.]+ pés por minuto$")},
  };
  for (const auto& c : casos) {
    ASSERT_NE(c.w, nullptr);
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c.w);
    ASSERT_NE(i, nullptr);
    const QString nome = i->text(QAccessible::Name);
    EXPECT_TRUE(c.nome.match(nome).hasMatch())
        << c.w->objectName().toStdString() << ": " << nome.toStdString();
  }
  // Figures whose caption is a card title or none: said after the value.
  for (auto [w, o_que] : {std::pair<QWidget*, const char*>{pv.lbl_nota(), "Nota prevista"},
                          {pv.lbl_fase(), "Fase do voo"},
                          {app->mini()->selo(), "Fase do voo"}}) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(i, nullptr);
    EXPECT_FALSE(i->text(QAccessible::Name).isEmpty()) << o_que;
    // The name of these figures is the bare value, so the caption has to come through the
    // description.
    EXPECT_EQ(i->text(QAccessible::Description), o_que);
  }
  app->alternar_mini();
  app->controle()._fim_voo();
}

// The update handler is a plain function and cannot capture anything, so it reaches the test's
// list through this pointer. While the pointer is null, events are dropped.
std::vector<std::pair<QObject*, QAccessible::Event>>* eventos = nullptr;
void guardar_evento(QAccessibleEvent* e) {
  if (eventos) eventos->push_back({e->object(), e->type()});
}

TEST_F(Acessivel, MudancaDeFaseEPousoSaoAnunciados) {
  app->ir("voo");
  voo_em(5);
  std::vector<std::pair<QObject*, QAccessible::Event>> vistos;
  eventos = &vistos;
  // As when a screen reader is running: events are sent only then.
  QAccessible::setActive(true);
  // Keeps the previous handler so that it can be put back at the end of the test.
  const auto antes = QAccessible::installUpdateHandler(guardar_evento);
  std::string fase;
  {
    // The lock ends with this block, because voo_em takes the same one for each reading. In the
    // loop below it is likewise taken only after voo_em returns.
    std::lock_guard lk(app->controle().voo()->trava);
    fase = app->controle().voo()->r.fase;
  }
  std::string depois = fase;
  // Goes second by second and stops at the first change, so the announcement checked below belongs
  // to that change and not to a later one.
  for (int s = 6; s < 200 && depois == fase; ++s) {
    voo_em(s);
    std::lock_guard lk(app->controle().voo()->trava);
    depois = app->controle().voo()->r.fase;
  }
  ASSERT_NE(depois, fase);
  QWidget* vivo = app->findChild<QWidget*>("status_log");
  ASSERT_NE(vivo, nullptr);
  // The live element's name is what a screen reader hears; the alert on it
  // reaches the handler only where the platform's bridge is active (not on
  // offscreen, where Qt sends no events at all).
  const auto anunciou = [&](const QString& texto) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(vivo);
    // The alert is demanded only while accessibility is active; otherwise the name alone decides.
    const bool alerta =
        !QAccessible::isActive() || std::any_of(vistos.begin(), vistos.end(), [&](const auto& e) {
          return e.first == vivo && e.second == QAccessible::Alert;
        });
    return i && i->text(QAccessible::Name) == texto && alerta;
  };
  EXPECT_TRUE(anunciou("Fase: " + QString::fromStdString(depois)))
      << vivo->accessibleName().toStdString();
  // Without this, the alert left by the phase change would also satisfy the check for the landing.
  vistos.clear();
  app->aviso_pouso(185);
  // The rate goes in as 185 and is spoken as a descent, with a minus sign.
  EXPECT_TRUE(anunciou("Pouso com -185 pés por minuto, Suave."))
      << vivo->accessibleName().toStdString();
  app->log("Outra linha.");
  EXPECT_TRUE(anunciou("Outra linha.")) << "the next log line reads as itself again";
  QAccessible::installUpdateHandler(antes);
  QAccessible::setActive(false);
  // `vistos` is local to this test, so the pointer must not outlast it.
  eventos = nullptr;
  app->controle()._fim_voo();
}

// No text below 9 pt at 100 %: every widget of every page, the menu, the
// mini panel, the settings dialog and the login screen.
TEST_F(Acessivel, NenhumTextoAbaixoDeNovePontos) {
  // The panel and the dialog are opened first because they exist as roots of their own only while
  // open.
  app->alternar_mini();
  app->configuracoes();
  std::vector<QWidget*> raizes = {app.get(), app->mini(), app->dialogo_config()};
  for (const auto& p : PAGINAS) app->ir(QString::fromUtf8(p.chave));
  QStringList pequenos;
  for (QWidget* r : raizes) {
    ASSERT_NE(r, nullptr);
    for (QWidget* w : r->findChildren<QWidget*>()) {
      const double pt = w->font().pointSizeF();
      // Qt reports -1 for a font sized in pixels, so such widgets are left out instead of being
      // counted as tiny.
      if (pt > 0 && pt < 9) pequenos << nome_de(w) + " " + QString::number(pt);
    }
  }
  EXPECT_TRUE(pequenos.isEmpty()) << pequenos.join(", ").toStdString();
  app->dialogo_config()->close();
  app->alternar_mini();
}

// Tab from a page's first control goes round its controls, each once.
TEST_F(Acessivel, TabPassaPorCadaControleDaPaginaUmaVez) {
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    SCOPED_TRACE(chave.toStdString());
    app->ir(chave);
    QWidget* q = app->quadro(chave);
    // Read right after the page is opened: opening it is expected to put the focus on its first
    // control.
    QWidget* inicio = QApplication::focusWidget();
    std::map<QWidget*, int> visitas;
    // Collects what Tab should reach on this page. The line edit inside a spin box is left out,
    // since the spin box is the Tab stop and would otherwise be counted twice.
    for (QWidget* w : q->findChildren<QWidget*>())
      if (w->isVisibleTo(app.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
          !w->parent()->inherits("QAbstractSpinBox"))
        visitas[w] = 0;
    if (visitas.empty()) continue;
    ASSERT_NE(inicio, nullptr);
    EXPECT_TRUE(visitas.count(inicio))
        << "the page's first control has the focus: " << nome_de(inicio).toStdString();
    QWidget* w = inicio;
    // The limit ends the walk if Tab gets caught in a ring that never returns to the start; the
    // check after the loop then fails.
    for (int n = 0; n < 300; ++n) {
      QTest::keyClick(w, Qt::Key_Tab);
      w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      // Leaves before counting, so the starting control keeps 0 visits. Stops outside the page are
      // passed through uncounted.
      if (w == inicio) break;
      if (visitas.count(w)) ++visitas[w];
    }
    EXPECT_EQ(w, inicio) << "Tab comes back round";
    // For a control other than the first, 0 means Tab never reached it and 2 means it was reached
    // twice in one round.
    for (const auto& [c, n] : visitas)
      EXPECT_EQ(n, c == inicio ? 0 : 1) << nome_de(c).toStdString();
  }
}

}  // namespace
}  // namespace darevuze::ui::teste
