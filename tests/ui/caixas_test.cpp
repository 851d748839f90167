// The real message boxes on the offscreen platform: Portuguese buttons, the
// answer Enter gives and the safe answer Escape gives, first for each kind of
// box and then for each question the window asks.

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "apoio.h"
#include "flight/voo.h"
#include "ui/kit/botao.h"
#include "ui/pagina_inicio.h"

namespace darevuze::ui::teste {
namespace {

using R = Dialogos::Resposta;

// What a box showed before the test answered it.
struct Caixa {
  bool apareceu = false;
  QString titulo, texto, padrao;
  QStringList botoes;  // sorted
};

// Runs `perguntar`, and answers the box it opens with `tecla` from inside the
// box's own event loop, after reading it.
Caixa responder(Qt::Key tecla, const std::function<void()>& perguntar) {
  Caixa c;
  QTimer vigia;
  vigia.setInterval(5);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!m || c.apareceu) return;
    c.apareceu = true;
    c.titulo = m->windowTitle();
    c.texto = m->text();
    c.padrao = m->defaultButton() ? m->defaultButton()->text() : QString();
    for (QAbstractButton* b : m->buttons()) c.botoes << b->text();
    c.botoes.sort();
    QTest::keyClick(m, tecla);
  });
  vigia.start();
  perguntar();
  return c;
}

const QStringList SIM_NAO = {"Não", "Sim"};
const QStringList SIM_NAO_CANCELAR = {"Cancelar", "Não", "Sim"};

TEST(DialogosQt, BotoesEmPortuguesEnterDaOPadraoEscDaOSeguro) {
  struct Caso {
    const char* nome;
    bool tres;  // yes / no / cancel
    R padrao;
    Qt::Key tecla;
    R resposta;
    QString botao_padrao;
  };
  const std::vector<Caso> casos = {
      {"sim_nao padrão sim, Enter", false, R::sim, Qt::Key_Return, R::sim, "Sim"},
      {"sim_nao padrão sim, Esc", false, R::sim, Qt::Key_Escape, R::nao, "Sim"},
      {"sim_nao padrão não, Enter", false, R::nao, Qt::Key_Return, R::nao, "Não"},
      {"sim_nao padrão não, Esc", false, R::nao, Qt::Key_Escape, R::nao, "Não"},
      {"três padrão sim, Enter", true, R::sim, Qt::Key_Return, R::sim, "Sim"},
      {"três padrão sim, Esc", true, R::sim, Qt::Key_Escape, R::cancelar, "Sim"},
      {"três padrão não, Enter", true, R::nao, Qt::Key_Return, R::nao, "Não"},
      {"três padrão não, Esc", true, R::nao, Qt::Key_Escape, R::cancelar, "Não"},
  };
  DialogosQt d;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    R r = R::cancelar;
    const Caixa cx = responder(c.tecla, [&] {
      if (c.tres)
        r = d.perguntar_sim_nao_cancelar(nullptr, "Reservar o voo inteiro?", c.padrao);
      else
        r = d.perguntar_sim_nao(nullptr, "Iniciar?", c.padrao) ? R::sim : R::nao;
    });
    ASSERT_TRUE(cx.apareceu);
    EXPECT_EQ(cx.titulo, "Darevuze");
    EXPECT_EQ(cx.botoes, c.tres ? SIM_NAO_CANCELAR : SIM_NAO);
    EXPECT_EQ(cx.padrao, c.botao_padrao);
    EXPECT_EQ(r, c.resposta);
  }

  for (const bool e_erro : {false, true}) {
    SCOPED_TRACE(e_erro ? "erro" : "informação");
    const Caixa cx = responder(Qt::Key_Return, [&] {
      if (e_erro)
        d.erro(nullptr, "Falhou.");
      else
        d.informar(nullptr, "Pronto.");
    });
    ASSERT_TRUE(cx.apareceu);
    EXPECT_EQ(cx.titulo, "Darevuze");
    EXPECT_EQ(cx.botoes, QStringList{"OK"});
  }
}

// The real save dialog, typed into: a name without a suffix gets the filter's
// before the dialog's own question about replacing a file, so the file that
// question names is the file returned, and no file is replaced unasked.
TEST(DialogosQt, GravarPoeOSufixoAntesDePerguntarSeSubstitui) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString pasta = QDir(tmp.path()).canonicalPath();
  std::ofstream(std::filesystem::path((pasta + "/voo.kml").toStdU16String())) << "do piloto";
  struct Caso {
    const char* nome;
    const char* digitado;
    QMessageBox::StandardButton resposta;  // to the question, if one comes
    bool pergunta;
    const char* devolvido;  // in the folder; empty: the pilot gave up
  } casos[] = {
      {"a name that exists once it has its suffix, replaced", "voo", QMessageBox::Yes, true,
       "voo.kml"},
      {"the same, kept: the pilot gives up", "voo", QMessageBox::No, true, ""},
      {"the whole name typed", "voo.kml", QMessageBox::Yes, true, "voo.kml"},
      {"a new name", "novo", QMessageBox::Yes, false, "novo.kml"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    int etapa = 0;
    QString pergunta;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* d = qobject_cast<QFileDialog*>(w)) {
        if (etapa == 0) {
          auto* nome = d->findChild<QLineEdit*>("fileNameEdit");
          if (!nome) return;
          nome->setText(QString::fromUtf8(c.digitado));
          etapa = 1;
          // Queued, as a press of "Save" would come: the question it may open
          // then runs its own loop outside this handler, where the watch goes on.
          QMetaObject::invokeMethod(d, &QDialog::accept, Qt::QueuedConnection);
        } else if (etapa == 2) {
          etapa = 3;
          QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
        }
      } else if (auto* m = qobject_cast<QMessageBox*>(w); m && etapa == 1) {
        pergunta = m->text();
        etapa = 2;
        QMetaObject::invokeMethod(m->button(c.resposta), &QAbstractButton::click,
                                  Qt::QueuedConnection);
      }
    });
    vigia.start();
    const QString r = DialogosQt().arquivo_para_gravar(nullptr, "Exportar o voo em KML",
                                                       pasta + "/RZV1234-SBGR-SBRJ-2025-03-07.kml",
                                                       "KML do Google Earth (*.kml)");
    vigia.stop();
    EXPECT_EQ(!pergunta.isEmpty(), c.pergunta) << pergunta.toStdString();
    if (c.pergunta) {
      EXPECT_TRUE(pergunta.contains("voo.kml")) << pergunta.toStdString();
    }
    EXPECT_EQ(r.toStdString(),
              *c.devolvido ? (pasta + "/" + c.devolvido).toStdString() : std::string());
  }
}

// Qt's own texts in Portuguese when its translation file is found; the boxes
// above do not depend on it.
TEST(DialogosQt, TraducaoDoQt) {
  if (!carregar_traducao_qt()) GTEST_SKIP() << "qtbase_pt_BR.qm não está instalado";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
}

// Each question of the window with the real boxes: a question whose "Sim" is its
// purpose and loses nothing answers "Sim" on Enter; one whose "Sim" ends or loses
// something answers "Não". Escape leaves everything as it was.
class PerguntasDaJanela : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    rel.ao_esperar = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  }
  void TearDown() override {
    if (app && app->controle().voo()) {
      app->controle().voo()->parar.definir();
      app->controle().voo()->esperar_fim(10);
    }
    Janela::TearDown();
  }

  // Connected outside test mode, with the real boxes.
  App& abrir_conectado(const Json& p) {
    site.rota("GET /api/acars/eu", p);
    site.rota("GET /api/aeroportos", Json::array());
    gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
    OpcoesApp o;
    o.chaveiro = loja;
    o.relogio = &rel;
    app = std::make_unique<App>(o);
    app->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->sessao().perfil().has_value(); }, 5000));
    return *app;
  }

  // Workers may read their clock after the test gave up on them.
  RelogioVirtual& rel = *new RelogioVirtual;
};

TEST_F(PerguntasDaJanela, CadaPerguntaComSeuPadrao) {
  site.rota("POST /api/acars/iniciar",
            Json{{"voo_id", 77}, {"numero", "ZAV1204"}, {"origem", "SBGR"}, {"destino", "SBRJ"}});
  App& a = abrir_conectado(perfil(Json::array({reserva(101, "ZAV1204")})));
  ASSERT_TRUE(a.inicio()->_reserva_sel().has_value());

  struct Caso {
    const char* nome;
    std::function<void()> perguntar;
    QString comeco;  // the question's first words
    QString padrao;
    std::function<bool()> nada_mudou;
  };
  const std::vector<Caso> antes_do_voo = {
      {"cancelar reserva", [&] { QTest::mouseClick(a.inicio()->bt_cancelar(), Qt::LeftButton); },
       "Cancelar a reserva do ZAV1204", "Não",
       [&] { return site.contar("DELETE", "/api/acars/reservas/101") == 0; }},
      {"iniciar voo", [&] { a.controle().iniciar(); }, "Iniciar ZAV1204 SBGR → SBRJ", "Sim",
       [&] { return !a.controle().voo() && a.inicio()->bt_iniciar()->habilitado(); }},
  };
  auto conferir = [](const std::vector<Caso>& casos) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome);
      const Caixa cx = responder(Qt::Key_Escape, c.perguntar);
      ASSERT_TRUE(cx.apareceu);
      EXPECT_TRUE(cx.texto.startsWith(c.comeco)) << cx.texto.toStdString();
      EXPECT_EQ(cx.botoes, SIM_NAO);
      EXPECT_EQ(cx.padrao, c.padrao);
      EXPECT_TRUE(c.nada_mudou());
    }
  };
  conferir(antes_do_voo);

  // Enter on the start question starts the flight.
  responder(Qt::Key_Return, [&] { a.controle().iniciar(); });
  ESPERAR_QUE(a.controle().voo() != nullptr, 5000);
  const auto w = a.controle().voo();

  const std::vector<Caso> durante_o_voo = {
      {"enviar sem a chegada", [&] { a.controle().encerrar(); },
       "O Darevuze ainda não detectou a chegada", "Não",
       [&] { return a.controle().voo() == w && !w->parar.definida(); }},
      {"cancelar voo", [&] { a.controle().cancelar(); }, "Cancelar este voo?", "Não",
       [&] { return a.controle().voo() == w && !w->parar.definida(); }},
      {"fechar com voo", [&] { a.close(); }, "Há um voo em andamento. Fechar mesmo assim?", "Não",
       [&] { return a.isVisible() && a.controle().voo() == w && !w->parar.definida(); }},
  };
  conferir(durante_o_voo);
  EXPECT_EQ(site.contar("POST", "/api/acars/77/cancelar"), 0);
  EXPECT_EQ(site.contar("POST", "/api/acars/77/finalizar"), 0);
}

TEST_F(PerguntasDaJanela, ContinuarVooSalvoPadraoSim) {
  const std::filesystem::path arq = pasta_cfg() / "voo_em_andamento.json";
  site.rota("GET /api/acars/eu", perfil(Json::array(), {{"voo_aberto", {{"id", 57}}}}));
  site.rota("GET /api/aeroportos", Json::array());
  gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
  {
    const Json registro = {
        {"versao", "2.1"},
        {"url", site.url()},
        {"info", {{"voo_id", 57}, {"numero", "ZAV1204"}, {"origem", "SBGR"}, {"destino", "SBRJ"}}},
        {"rastreador", {{"fase", "Cruzeiro"}}},
        {"enviados_pos", 0},
        {"enviados_ev", 0}};
    std::ofstream(arq) << registro.dump();
  }
  Caixa cx;
  cx = responder(Qt::Key_Escape, [&] {
    OpcoesApp o;
    o.chaveiro = loja;
    o.relogio = &rel;
    app = std::make_unique<App>(o);
    app->show();
    // The question comes with the profile, inside this wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->sessao().perfil().has_value(); }, 5000));
  });
  ASSERT_TRUE(cx.apareceu);
  EXPECT_TRUE(cx.texto.startsWith("Há um voo salvo em andamento:")) << cx.texto.toStdString();
  EXPECT_EQ(cx.botoes, SIM_NAO);
  EXPECT_EQ(cx.padrao, "Sim");
  EXPECT_FALSE(app->controle().voo());
  EXPECT_TRUE(std::filesystem::exists(arq)) << "asked again at the next connect";
}

}  // namespace
}  // namespace darevuze::ui::teste
