// The window on the screens pilots have: each row is a screen's free area (the
// screen without the taskbar) in physical pixels and the scale of Windows'
// display settings. For each one this program runs itself again with an
// offscreen screen of that size (Qt reads the screen only at start) and the
// window full of demo data; that run measures and prints one line per check,
// and the row asserts them:
//  - the window, its frame included, lies inside the free area, and so do the
//    mini panel, the landing notice, the settings dialog and the side windows;
//  - at the size it opened with, and again at the smallest it can get under a
//    Windows title bar, every page's main buttons, the side menu and the status
//    line lie whole in the visible part of the window (none cut or pushed under
//    the taskbar), every other button is in view or in a scroll area that
//    reaches it, and no layout asks for more room than the window has;
//  - the empty lists of a new pilot read whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/comum/chaveiro_falso.h"
#include "tools/capturas/demo.h"
#include "tools/comum/tela_offscreen.h"
#include "ui/app.h"
#include "ui/aviso_pouso.h"
#include "ui/dialogo_config.h"
#include "ui/encaixe_tela.h"
#include "ui/janela_detalhe.h"
#include "ui/janela_diario.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"
#include "ui/pagina_diario.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_reservar.h"
#include "ui/planejador.h"
#include "ui/sessao.h"
#include "ui/tela_login.h"

// Failures name the rectangles.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.width() << " x " << r.height() << " em (" << r.x() << ", " << r.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << s.width() << " x " << s.height();
}

namespace darevuze::ui {
namespace {

// ---- The measuring run.

class Medicao {
 public:
  explicit Medicao(QTextStream& out) : out_(out) {}

  void checar(const QString& o_que, bool dentro, const QString& detalhe = {}) {
    QJsonObject j{{"o_que", o_que}, {"dentro", dentro}};
    if (!detalhe.isEmpty()) j["detalhe"] = detalhe;
    out_ << QJsonDocument(j).toJson(QJsonDocument::Compact) << "\n";
    out_.flush();
  }

  // `w`'s rectangle in its window, clipped by every widget above it.
  static QRect a_vista(const QWidget* w) {
    const QWidget* janela = w->window();
    QRect r(w->mapTo(janela, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget())
      r &= QRect(p->mapTo(janela, QPoint(0, 0)), p->size());
    return r & janela->rect();
  }

  static QString texto(const QRect& r) {
    return QStringLiteral("%1 x %2 em (%3, %4)")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y());
  }

  // Shown, whole in the visible part of its window, and on the screen's free
  // area (not under the taskbar).
  void inteiro(const QString& o_que, const QWidget* w) {
    if (!w) return checar(o_que, false, "não existe");
    const QRect visto = a_vista(w);
    const QRect todo(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    const QRect na_tela(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QRect livre = w->screen() ? w->screen()->availableGeometry() : QRect();
    checar(o_que, w->isVisible() && visto == todo && livre.contains(na_tela),
           QStringLiteral("%1 de %2; %3 na tela").arg(texto(visto), texto(todo), texto(na_tela)));
  }

  // A top-level window, frame included, inside its screen's free area, also
  // at its minimum size, and contents that fit the window.
  void na_tela(const QString& o_que, const QWidget* w) {
    const QScreen* tela = w->screen();
    const QRect livre = tela ? tela->availableGeometry() : QRect();
    checar(o_que + ": dentro da tela", livre.contains(w->frameGeometry()),
           texto(w->frameGeometry()) + " na área livre " + texto(livre));
    const QSize moldura = w->frameGeometry().size() - w->size();
    const QSize minimo = w->minimumSize() + moldura;
    checar(o_que + ": o mínimo cabe na tela",
           minimo.width() <= livre.width() && minimo.height() <= livre.height(),
           QStringLiteral("%1 x %2 com a moldura").arg(minimo.width()).arg(minimo.height()));
    if (const QLayout* l = w->layout()) {
      const QSize pede = l->totalMinimumSize();
      checar(o_que + ": o conteúdo cabe",
             pede.width() <= w->width() && pede.height() <= w->height(),
             QStringLiteral("pede %1 x %2 numa janela de %3 x %4")
                 .arg(pede.width())
                 .arg(pede.height())
                 .arg(w->width())
                 .arg(w->height()));
    }
  }

  // The sentence of an empty list reads whole across the table, on one line
  // in a row, or on as many as it needs where the rows would be.
  void frase_inteira(const QString& o_que, const Tabela* t) {
    const QRect faixa = t->faixa_vazia();
    const QFontMetrics fm(t->font());
    QString frase = t->texto_vazio();
    QSize precisa;
    if (t->linhas() > 0) {
      frase.clear();
      for (int c = 0; c < t->columnCount() && frase.isEmpty(); ++c)
        frase = t->topLevelItem(0)->text(c);
      precisa = {fm.horizontalAdvance(frase) + 16, 0};
    } else {
      precisa = fm.boundingRect(faixa.adjusted(8, 0, -8, 0), Qt::TextWordWrap, frase).size();
    }
    checar(
        o_que,
        !frase.isEmpty() && precisa.width() <= faixa.width() && precisa.height() <= faixa.height(),
        QStringLiteral("«%1»: %2 x %3 numa faixa de %4")
            .arg(frase)
            .arg(precisa.width())
            .arg(precisa.height())
            .arg(texto(faixa)));
  }

  // Inside a scroll area that is itself whole in view, `w` can be scrolled to.
  void alcancavel(const QString& o_que, const QWidget* w, const QScrollArea* rolagem) {
    const QWidget* conteudo = rolagem->widget();
    const QRect r(w->mapTo(conteudo, QPoint(0, 0)), w->size());
    const QRect area(rolagem->mapTo(rolagem->window(), QPoint(0, 0)), rolagem->size());
    checar(o_que + " (rolando)",
           w->isVisible() && conteudo->rect().contains(r) && a_vista(rolagem) == area &&
               rolagem->viewport()->height() > 0,
           QStringLiteral("%1 no conteúdo de %2").arg(texto(r), texto(conteudo->rect())));
  }

  // Every button shown on `quadro`: whole in view, or, inside a scroll area,
  // reachable by scrolling. The page's main buttons never scroll.
  void botoes(const QString& onde, const QWidget* quadro, const QStringList& principais = {}) {
    // Botao has no meta-object of its own: findChildren<Botao*> would list every button.
    for (const QAbstractButton* r : quadro->findChildren<QAbstractButton*>()) {
      const auto* b = dynamic_cast<const Botao*>(r);
      if (!b || !b->isVisibleTo(quadro)) continue;
      const QScrollArea* rolagem = nullptr;
      for (const QWidget* p = b->parentWidget(); p && p != quadro && !rolagem;
           p = p->parentWidget())
        rolagem = qobject_cast<const QScrollArea*>(p);
      if (rolagem && !principais.contains(b->text()))
        alcancavel(onde + ": " + b->text(), b, rolagem);
      else
        inteiro(onde + ": " + b->text(), b);
    }
  }

 private:
  QTextStream& out_;
};

class DialogosMudos : public Dialogos {
 public:
  bool perguntar_sim_nao(QWidget*, const QString&, Resposta) override { return false; }
  Resposta perguntar_sim_nao_cancelar(QWidget*, const QString&, Resposta) override {
    return Resposta::cancelar;
  }
  void informar(QWidget*, const QString&) override {}
  void erro(QWidget*, const QString&) override {}
  QString arquivo_para_gravar(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
};

// The buttons that must stay in view however small the window: they never
// scroll with a page's content.
const QStringList PRINCIPAIS = {
    "✈  Iniciar voo",    "Reservar voo", "Atualizar",    "Gerar plano no SimBrief ↗",
    "Encerrar e enviar", "Cancelar voo", "Ver detalhes", "Ver o voo"};

// A window that asks nobody anything and keeps its key in memory.
OpcoesApp opcoes_mudas() {
  OpcoesApp o;
  o.chaveiro = std::make_shared<teste::ChaveiroFalso>();
  o.dialogos = std::make_shared<DialogosMudos>();
  return o;
}

void assentar() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// The main window at its present size: the login screen, every page, the side
// menu and the status line.
void medir_janela(App& app, const QString& tamanho, Medicao& m) {
  assentar();
  m.na_tela("janela " + tamanho, &app);
  app.mostrar_tela("login");
  assentar();
  m.inteiro(tamanho + ", login: código", app.tela_login()->campo_login());
  m.inteiro(tamanho + ", login: senha", app.tela_login()->campo_senha());
  m.inteiro(tamanho + ", login: Entrar", app.tela_login()->bt_entrar());
  app.mostrar_tela("principal");
  for (const auto& p : PAGINAS) {
    const QString chave = QString::fromUtf8(p.chave);
    app.ir(chave);
    assentar();
    const QString onde = tamanho + ", " + chave;
    m.botoes(onde, app.quadro(chave), PRINCIPAIS);
    m.inteiro(onde + ": menu " + chave, app.menu()->item(chave));
    m.inteiro(onde + ": Mini painel", app.menu()->bt_mini());
    m.inteiro(onde + ": simulador", app.rotulo_sim());
    m.inteiro(onde + ": última linha do registro", app.rotulo_ultimo_log());
  }
}

// The logbook's window of a flown flight, opened as the pilot does.
JanelaDiario* abrir_voo_do_diario(App& app) {
  app.ir("diario");
  PaginaDiario* pg = app.pagina_diario();
  if (!QTest::qWaitFor([&] { return app.tarefas_em_curso() == 0 && pg->tabela()->linhas() >= 3; },
                       20000))
    return nullptr;
  pg->tabela()->selecionar(pg->tabela()->id(2));
  pg->abrir_voo();
  (void)QTest::qWaitFor([&] { return !app.findChildren<JanelaDiario*>().isEmpty(); }, 20000);
  const auto js = app.findChildren<JanelaDiario*>();
  return js.isEmpty() ? nullptr : js.front();
}

// The lists of a pilot who has nothing yet: no reservation, no flight in the
// logbook nor in the history, and a timetable the filters leave empty.
void medir_vazios(App& app, const QString& tamanho, Medicao& m) {
  app.ir("diario");
  PaginaDiario* pg = app.pagina_diario();
  if (!QTest::qWaitFor([&] { return app.tarefas_em_curso() == 0 && pg->tabela()->linhas() == 1; },
                       20000))
    return m.checar(tamanho + ", diário vazio", false, "a lista não foi lida");
  assentar();
  m.frase_inteira(tamanho + ", diário vazio", pg->tabela());
  for (const char* p : {"inicio", "reservar", "historico"}) {
    app.ir(p);
    assentar();
  }
  m.frase_inteira(tamanho + ", reservas vazias", app.inicio()->tabela());
  m.frase_inteira(tamanho + ", horário vazio", app.pagina_reservar()->tabela());
  m.frase_inteira(tamanho + ", histórico vazio", app.historico()->tabela());
}

int medir() {
  QTextStream out(stdout);
  Medicao m(out);
  QTemporaryDir dados;
  if (!dados.isValid()) return 1;
  apontar_appdata(dados.path());
  const OpcoesApp o = opcoes_mudas();
  {
    App vazia(o);
    vazia.show();
    if (!QTest::qWaitForWindowExposed(&vazia)) return 1;
    Json perfil = perfil_demo();
    perfil["reservas"] = Json::array();
    vazia.sessao().definir_cfg("chave", "demonstracao");
    vazia.mostrar_tela("principal");
    vazia.sessao()._conectado(site::ler_perfil(perfil));
    vazia.pagina_reservar()->mostrar_voos({});
    vazia.historico()->_mostrar_historico({});
    medir_vazios(vazia, "aberta", m);
    const Encaixe menor =
        encaixar(vazia.screen()->availableGeometry(), ferramentas::MOLDURA_WINDOWS,
                 vazia.geometry(), {980, 680}, true);
    vazia.setMinimumSize(menor.minimo);
    vazia.resize(menor.minimo);
    medir_vazios(vazia, "mínima", m);
  }
  encher_diario();

  App app(o);
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 1;
  encher_janela(app);
  encher_briefing(app);
  // The longest status line the program writes: the simulator's interface missing.
  app.rotulo_sim()->setText(
      "●  Simulador: SimConnect.dll não encontrado na pasta do programa "
      "(C:\\Users\\João\\AppData\\Local\\Programs\\Darevuze). Copie o SimConnect.dll do SDK do "
      "simulador (SimConnect SDK\\lib\\SimConnect.dll) para essa pasta.");
  app.log(
      "Exemplo de uma linha de registro bem comprida, para ver como a barra de status corta o "
      "texto quando ele passa de cento e dez caracteres.");
  medir_janela(app, "aberta", m);

  // The smallest the pilot can make it, under Windows' own frame.
  const QScreen* tela = app.screen();
  const Encaixe menor = encaixar(tela->availableGeometry(), ferramentas::MOLDURA_WINDOWS,
                                 app.geometry(), {980, 680}, true);
  app.setMinimumSize(menor.minimo);
  app.resize(menor.minimo);
  medir_janela(app, "mínima", m);

  // The windows around it, over the main window at its smallest.
  app.ir("inicio");
  app.alternar_mini();
  assentar();
  if (app.mini()) m.na_tela("mini painel", app.mini());
  auto* aviso = new AvisoPouso(&app, 180);
  assentar();
  m.na_tela("aviso de pouso", aviso);
  aviso->close();

  app.configuracoes();
  assentar();
  if (DialogoConfig* d = app.dialogo_config()) {
    m.na_tela("configurações", d);
    m.botoes("configurações", d);
    d->close();
  } else {
    m.checar("configurações", false, "não abriu");
  }

  auto* plan = new JanelaPlanejador(app.sessao(), app.tarefas(), app.dialogos(), relogio_sistema(),
                                    {}, &app);
  plan->show();
  plan->mostrar_viagens(viagens_demo());
  assentar();
  m.na_tela("planejador", plan);
  m.botoes("planejador", plan);
  plan->close();

  auto* detalhe = new JanelaDetalhe(&app, site::ler_detalhe_voo(detalhe_demo()));
  detalhe->show();
  assentar();
  m.na_tela("detalhe do voo", detalhe);
  detalhe->close();

  if (JanelaDiario* j = abrir_voo_do_diario(app)) {
    assentar();
    m.na_tela("voo do diário", j);
    m.botoes("voo do diário", j);
    j->close();
  } else {
    m.checar("voo do diário", false, "não abriu");
  }
  out << QJsonDocument(QJsonObject{{"fim", true}}).toJson(QJsonDocument::Compact) << "\n";
  return 0;
}

// ---- Where a window goes, without a window.

TEST(Encaixe, TamanhoMinimoEPosicaoNaAreaLivre) {
  const QMargins w10(8, 31, 8, 8);
  struct Caso {
    const char* nome;
    QRect livre;
    QMargins moldura;
    QRect atual;
    bool centrar;
    QRect geometria;
    QSize minimo;
  };
  const Caso casos[] = {
      {"cabe onde está: nada muda",
       {0, 0, 1920, 1040},
       w10,
       {100, 80, 1120, 760},
       true,
       {100, 80, 1120, 760},
       {980, 680}},
      {"1080p a 150 %: menor, centrada, mínimo rebaixado",
       {0, 0, 1280, 672},
       w10,
       {100, 80, 1120, 760},
       true,
       {80, 31, 1120, 633},
       {980, 633}},
      {"1366 x 728: a altura cede, a largura fica",
       {0, 0, 1366, 728},
       w10,
       {0, 0, 1120, 760},
       true,
       {123, 31, 1120, 689},
       {980, 680}},
      {"tela estreita: a largura e o mínimo cedem",
       {0, 0, 900, 1000},
       w10,
       {50, 50, 1120, 760},
       true,
       {8, 131, 884, 760},
       {884, 680}},
      {"passou da borda: entra pelo caminho mais curto",
       {0, 0, 1920, 1040},
       w10,
       {1500, 600, 1120, 760},
       false,
       {792, 272, 1120, 760},
       {980, 680}},
      {"segunda tela à esquerda, com a barra no alto",
       {-1920, 40, 1920, 1040},
       w10,
       {-1900, 0, 1120, 760},
       false,
       {-1900, 71, 1120, 760},
       {980, 680}},
      {"sem moldura (um painel sem bordas)",
       {0, 0, 1280, 672},
       {},
       {0, 0, 1120, 760},
       true,
       {0, 0, 1120, 672},
       {980, 672}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Encaixe e = encaixar(c.livre, c.moldura, c.atual, {980, 680}, c.centrar);
    EXPECT_EQ(e.geometria, c.geometria);
    EXPECT_EQ(e.minimo, c.minimo);
    EXPECT_TRUE(c.livre.contains(e.geometria.marginsAdded(c.moldura)));
  }
}

// The window moved from a desktop screen to a small one beside it: the size and
// the minimum follow the new screen.
int medir_mudanca_de_tela() {
  QTextStream out(stdout);
  Medicao m(out);
  QTemporaryDir dados;
  if (!dados.isValid() || QGuiApplication::screens().size() != 2) return 1;
  apontar_appdata(dados.path());
  const OpcoesApp o = opcoes_mudas();
  App app(o);
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 1;
  assentar();
  QScreen* grande = QGuiApplication::screens()[0];
  QScreen* pequena = QGuiApplication::screens()[1];
  m.checar("na tela grande, 1120 x 760 e mínimo 980 x 680",
           app.screen() == grande && app.size() == QSize(1120, 760) &&
               app.minimumSize() == QSize(980, 680),
           Medicao::texto(app.geometry()));
  app.move(pequena->geometry().topLeft() + QPoint(40, 40));
  (void)QTest::qWaitFor([&] { return app.screen() == pequena; }, 5000);
  assentar();
  m.checar("mudou de tela", app.screen() == pequena, Medicao::texto(app.geometry()));
  m.na_tela("na tela pequena", &app);
  out << QJsonDocument(QJsonObject{{"fim", true}}).toJson(QJsonDocument::Compact) << "\n";
  return 0;
}

// ---- The table of screens.

struct Tela {
  const char* nome;
  const char* tela;  // free area and scale, as darevuze-capturas takes it
};

void PrintTo(const Tela& t, std::ostream* os) {
  *os << t.tela;
}

class Telas : public ::testing::TestWithParam<Tela> {};

// Runs this program again with `args`, asserts every check it prints, and that
// the run got to its end and measured each of `esperados`.
void rodar_medicao(const QStringList& args, const std::vector<const char*>& esperados) {
  QProcess filho;
  filho.setProcessChannelMode(QProcess::SeparateChannels);
  filho.start(QCoreApplication::applicationFilePath(), args);
  ASSERT_TRUE(filho.waitForStarted(60000)) << filho.errorString().toStdString();
  // Flies the logbook's flights and builds every window: generous on a busy machine.
  ASSERT_TRUE(filho.waitForFinished(110000)) << "the measuring run did not end";
  const QString erros = QString::fromLocal8Bit(filho.readAllStandardError());
  ASSERT_EQ(filho.exitStatus(), QProcess::NormalExit) << erros.toStdString();
  ASSERT_EQ(filho.exitCode(), 0) << erros.toStdString();

  bool fim = false;
  QStringList vistos;
  for (const QByteArray& linha : filho.readAllStandardOutput().split('\n')) {
    const QJsonObject j = QJsonDocument::fromJson(linha).object();
    if (j.isEmpty()) continue;
    if (j["fim"].toBool()) fim = true;
    if (!j.contains("o_que")) continue;
    const QString o_que = j["o_que"].toString();
    vistos << o_que;
    EXPECT_TRUE(j["dentro"].toBool())
        << o_que.toStdString() << ": " << j["detalhe"].toString().toStdString();
  }
  EXPECT_TRUE(fim) << "the measuring run stopped early\n" << erros.toStdString();
  // A run that measured nothing proves nothing.
  for (const char* esperado : esperados)
    EXPECT_TRUE(vistos.contains(QString::fromUtf8(esperado))) << esperado;
}

TEST_P(Telas, JanelaEBotoesDentroDaAreaLivre) {
  rodar_medicao(
      {"--tela", GetParam().tela},
      {"janela aberta: dentro da tela", "aberta, inicio: ✈  Iniciar voo",
       "mínima, inicio: ✈  Iniciar voo", "mínima, reservar: Reservar voo",
       "mínima, voo: Encerrar e enviar", "mínima, briefing: Gerar plano no SimBrief ↗",
       "mínima, diario: Ver o voo", "mínima, historico: Ver detalhes",
       "mínima, registro: simulador", "mínima, login: Entrar", "mini painel: dentro da tela",
       "configurações: Salvar", "voo do diário: dentro da tela", "mínima, diário vazio",
       "mínima, reservas vazias", "mínima, horário vazio", "mínima, histórico vazio"});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Telas,
    ::testing::Values(Tela{"Full_HD_a_150", "1920x1008@1.5"}, Tela{"HD_a_100", "1366x728@1"},
                      Tela{"QHD_a_200", "2560x1392@2"}, Tela{"Baixa_a_100", "1280x680@1"},
                      Tela{"Full_HD_a_125", "1920x1032@1.25"},
                      // The most common small laptop: 1366 x 768 at 125 %.
                      Tela{"HD_a_125", "1366x728@1.25"}),
    [](const ::testing::TestParamInfo<Tela>& i) { return std::string(i.param.nome); });

TEST(MudancaDeTela, JanelaLevadaAUmaTelaMenorCabeNela) {
  rodar_medicao({"--mudar-de-tela"},
                {"na tela grande, 1120 x 760 e mínimo 980 x 680", "mudou de tela",
                 "na tela pequena: dentro da tela", "na tela pequena: o mínimo cabe na tela",
                 "na tela pequena: o conteúdo cabe"});
}

}  // namespace
}  // namespace darevuze::ui

int main(int argc, char** argv) {
  namespace f = darevuze::ferramentas;
  if (argc == 2 && std::string(argv[1]) == "--mudar-de-tela") {
    const f::ConfigTela config(std::vector<f::TelaOffscreen>{{1920, 1040, 1.0}, {1280, 680, 1.0}});
    f::ArgumentosQt args(1, argv, &config);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/darevuze-tests");
    QApplication app(args.argc(), args.argv());
    return darevuze::ui::medir_mudanca_de_tela();
  }
  if (argc == 3 && std::string(argv[1]) == "--tela") {
    const auto tela = f::ler_tela(QString::fromLocal8Bit(argv[2]));
    if (!tela) return 2;
    const f::ConfigTela config(*tela);
    f::ArgumentosQt args(1, argv, &config);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/darevuze-tests");
    QApplication app(args.argc(), args.argv());
    return darevuze::ui::medir();
  }
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
