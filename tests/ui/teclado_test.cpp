// Whole flights by keyboard alone, against the local airline site: every step
// is a key sent where the focus is (QTest::keyClick), the boxes are the real
// message boxes answered by keys, nothing is clicked or called on a page.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <thread>

#include "flight/voo.h"
#include "site/mensagens.h"
#include "site_local_apoio.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_reservar.h"
#include "ui/pagina_voo.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

using Teclas = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// Answers each message box that opens with the next keys of the list, typed
// into the box's focused button; records what each box said.
class Respondedor : public QObject {
 public:
  Respondedor() {
    t_.setInterval(5);
    connect(&t_, &QTimer::timeout, this, [this] { _olhar(); });
    t_.start();
  }
  std::deque<Teclas> respostas;
  QStringList textos;

 private:
  void _olhar() {
    auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!m || !m->isVisible() || m->property("respondida").toBool()) return;
    m->setProperty("respondida", true);
    textos << m->text();
    Teclas teclas = {{Qt::Key_Escape, {}}};
    if (!respostas.empty()) {
      teclas = respostas.front();
      respostas.pop_front();
    }
    for (const auto& [k, mod] : teclas) {
      QWidget* alvo = m->focusWidget() ? m->focusWidget() : m;
      QTest::keyClick(alvo, k, mod);
    }
  }
  QTimer t_;
};

class VooPorTeclado : public ComSiteLocal {
 protected:
  void SetUp() override {
    ComSiteLocal::SetUp();
    voo_rel.ao_esperar = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    gravar_cfg({{"url", servidor->url()}});
    OpcoesApp o;
    o.teste = true;
    o.dialogos = std::make_shared<DialogosQt>();
    o.chaveiro = loja;
    o.relogio = &voo_rel;
    app = std::make_unique<App>(o);
    app->show();
    ativar();
  }
  void TearDown() override {
    if (app && app->controle().voo()) {
      app->controle().voo()->parar.definir();
      app->controle().voo()->esperar_fim(10);
    }
    ComSiteLocal::TearDown();
  }

  // The window manager's part: the main window has the keyboard again once a
  // box is gone (offscreen, nobody hands activation back).
  void ativar() {
    if (QApplication::activeModalWidget()) return;
    QApplication::setActiveWindow(app.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
  }

  // One key, where the keyboard's focus is.
  void tecla(Qt::Key k, Qt::KeyboardModifiers mod = {}) {
    ativar();
    QWidget* alvo = QApplication::focusWidget();
    QTest::keyClick(alvo ? alvo : app.get(), k, mod);
  }
  void digitar(const QString& texto) {
    for (const QChar c : texto) {
      ativar();
      QWidget* alvo = QApplication::focusWidget();
      ASSERT_NE(alvo, nullptr);
      QTest::keyClicks(alvo, QString(c));
    }
  }
  // Tab until the focus is on `w`; false when a whole round never reaches it.
  bool tab_ate(QWidget* w) {
    for (int i = 0; i < 60 && QApplication::focusWidget() != w; ++i) tecla(Qt::Key_Tab);
    return QApplication::focusWidget() == w;
  }

  void entrar() {
    ESPERAR_QUE(app->tela_login()->campo_login()->hasFocus(), 5000);
    digitar("ZIV001");
    tecla(Qt::Key_Return);
    ASSERT_TRUE(app->tela_login()->campo_senha()->hasFocus()) << "Enter goes to the password";
    digitar("senha-de-teste");
    tecla(Qt::Key_Return);
    ESPERAR_QUE(app->sessao().perfil().has_value() && !app->sessao().aeroportos().empty(), 10000);
  }

  // From the home page: the reservation `id` selected by arrows, then Alt+I
  // (in test mode the start asks nothing).
  void iniciar(const QString& id) {
    tecla(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(app->pagina_atual(), "inicio");
    Tabela* t = app->inicio()->tabela();
    ASSERT_TRUE(tab_ate(t));
    for (int i = 0; i < t->linhas() && t->selecionado() != id; ++i) tecla(Qt::Key_Down);
    ASSERT_EQ(t->selecionado(), id);
    tecla(Qt::Key_I, Qt::AltModifier);
    ESPERAR_QUE(app->controle().voo() != nullptr, 10000);
    EXPECT_EQ(app->pagina_atual(), "voo");
  }

  Respondedor r;
  RelogioVirtual& voo_rel = *new RelogioVirtual;
};

TEST_F(VooPorTeclado, EntraReservaVoaEEnvia) {
  entrar();
  const std::size_t antes = app->sessao().reservas().size();

  // Reservar: Ctrl+2, Tab to the table, the first bookable row, Alt+R, Enter.
  tecla(Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(app->pagina_atual(), "reservar");
  app->pagina_reservar()->usar_relogio(relogio);
  tecla(Qt::Key_F5);
  ESPERAR_QUE(app->sessao().voos_dia().has_value(), 10000);
  esperar_tarefas();
  Tabela* tv = app->pagina_reservar()->tabela();
  ASSERT_GT(tv->linhas(), 0);
  ASSERT_TRUE(tab_ate(tv));
  ASSERT_TRUE(tv->selecionado().has_value()) << "tabbing in selects a row";
  r.respostas.push_back({{Qt::Key_Return, {}}});
  tecla(Qt::Key_R, Qt::AltModifier);
  ESPERAR_QUE(app->sessao().reservas().size() > antes, 10000);
  ASSERT_EQ(r.textos.size(), 1);
  EXPECT_TRUE(r.textos[0].startsWith("Reservar")) << r.textos[0].toStdString();
  ESPERAR_IGUAL(app->pagina_atual(), QString("inicio"), 5000);

  // The new reservation, started from the home page.
  std::optional<std::string> novo;
  for (const auto& rs : app->sessao().reservas()) novo = site::texto_id(rs.id);
  ASSERT_TRUE(novo);
  iniciar(QString::fromStdString(*novo));
  PaginaVoo& p = *app->pagina_voo();
  ESPERAR_IGUAL(p.lbl_fase()->text(), QString("Chegada"), 30000);

  // The comment, then Ctrl+Enter: sent; the grade's box closed by Enter.
  ASSERT_TRUE(tab_ate(p.e_coment()));
  digitar("Tudo pelo teclado.");
  r.respostas.push_back({{Qt::Key_Return, {}}});
  tecla(Qt::Key_Return, Qt::ControlModifier);
  ESPERAR_QUE(app->controle().voo() == nullptr, 15000);
  ESPERAR_QUE(r.textos.size() >= 2, 5000);
  ASSERT_EQ(r.textos.size(), 2) << r.textos.join(" | ").toStdString();
  EXPECT_TRUE(r.textos.last().startsWith("Voo enviado!")) << r.textos.last().toStdString();
  EXPECT_EQ(app->pagina_atual(), "historico");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(VooPorTeclado, IniciaECancelaOVoo) {
  entrar();
  ASSERT_FALSE(app->sessao().reservas().empty());
  iniciar(QString::fromStdString(site::texto_id(app->sessao().reservas().front().id)));
  ESPERAR_QUE(app->pagina_voo()->bt_cancelar()->habilitado(), 5000);

  // "Cancelar este voo?" answers "Não" to Enter: Enter alone keeps the flight.
  r.respostas.push_back({{Qt::Key_Return, {}}});
  tecla(Qt::Key_C, Qt::AltModifier);
  ASSERT_NE(app->controle().voo(), nullptr) << "Enter answered the destructive question no";
  // Tab to "Sim", then Enter.
  r.respostas.push_back({{Qt::Key_Tab, {}}, {Qt::Key_Return, {}}});
  tecla(Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(app->controle().voo(), nullptr);
  ASSERT_EQ(r.textos.size(), 2);
  EXPECT_EQ(r.textos[0], "Cancelar este voo? Nada será registrado.");
  EXPECT_EQ(r.textos[1], r.textos[0]);
  ESPERAR_QUE(no_log("Voo cancelado."), 10000);
}

}  // namespace
}  // namespace darevuze::ui::teste
