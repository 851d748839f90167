// The flight page's refresh a second repaints only what changed: a refresh with
// the same figures paints nothing at all, and new figures lay nothing out again.

#include "ui/pagina_voo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>
#include <functional>
#include <set>

#include "ui/kit/barra.h"
#include "ui/kit/paleta.h"

namespace darevuze::ui {
namespace {

// Names of the widgets of `raiz` (itself included) that got a paint event, and
// how many layout requests they got.
class Pinturas : public QObject {
 public:
  explicit Pinturas(QWidget* raiz) {
    raiz->installEventFilter(this);
    for (QWidget* w : raiz->findChildren<QWidget*>()) w->installEventFilter(this);
  }
  std::set<QString> pintados;
  int leiautes = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) pintados.insert(o->objectName());
    if (e->type() == QEvent::LayoutRequest) ++leiautes;
    return QObject::eventFilter(o, e);
  }
};

DadosVoo em_cruzeiro() {
  DadosVoo d;
  d.voo = "RZV123  SBGR→SBRJ";
  d.fase = "Cruzeiro";
  d.alt = "35.000 ft";
  d.ias = "280 kt";
  d.gs = "460 kt";
  d.vs = "0";
  d.proa = "092°";
  d.comb = "8.200 kg";
  d.usado = "1.300 kg";
  d.tempo = "0:42";
  d.dist = "210 nm";
  d.prog = 0.5;
  d.prog_txt = "50 %";
  d.nota_n = 100;
  d.nota = "Nota prevista 100";
  return d;
}

TEST(PaginaVooAtualizacao, RepintaSoOQueMudou) {
  struct Caso {
    const char* nome;
    std::function<void(DadosVoo&)> mudar;
    std::set<QString> pintados_sim;  // among them, at least
    std::set<QString> pintados_nao;
    bool relayout;  // the badge's new text may need another width
  };
  const std::vector<Caso> casos = {
      {"nada muda", [](DadosVoo&) {}, {}, {"faixa_fases", "barra_voo", "val_alt"}, false},
      {"altitude",
       [](DadosVoo& d) { d.alt = "35.020 ft"; },
       {"val_alt"},
       {"faixa_fases", "barra_voo", "val_ias", "ladrilho_alt", "pagina_voo"},
       false},
      {"seis valores",
       [](DadosVoo& d) {
         d.alt = "34.980 ft";
         d.ias = "281 kt";
         d.gs = "461 kt";
         d.tempo = "0:43";
         d.dist = "209 nm";
         d.comb = "8.190 kg";
       },
       {"val_alt", "val_ias", "val_gs", "val_tempo", "val_dist", "val_comb"},
       {"faixa_fases", "barra_voo", "val_proa"},
       false},
      {"progresso",
       [](DadosVoo& d) {
         d.prog = 0.51;
         d.prog_txt = "Faltam 99 nm de 200 nm";
       },
       {"barra_voo", "lbl_prog"},
       {"faixa_fases", "val_alt"},
       false},
      {"fase",
       [](DadosVoo& d) { d.fase = "Descida"; },
       {"faixa_fases"},
       {"barra_voo", "val_alt"},
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PaginaVoo pagina(
        nullptr, [] {}, [] {});
    pagina.barra()->setObjectName("barra_voo");
    pagina.resize(1000, 700);
    pagina.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pagina));
    DadosVoo d = em_cruzeiro();
    pagina.mostrar(d, std::nullopt);
    // Laying out posts more layout requests: all of them settle first.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    Pinturas pinturas(&pagina);
    c.mudar(d);
    pagina.mostrar(d, std::nullopt);
    QApplication::processEvents();
    for (const QString& n : c.pintados_sim)
      EXPECT_TRUE(pinturas.pintados.count(n)) << n.toStdString();
    for (const QString& n : c.pintados_nao)
      EXPECT_FALSE(pinturas.pintados.count(n)) << n.toStdString();
    if (c.pintados_sim.empty()) {
      EXPECT_TRUE(pinturas.pintados.empty());
    }
    if (!c.relayout) {
      EXPECT_EQ(pinturas.leiautes, 0) << "the page was laid out again";
    }
  }
}

// After a flight the page shows none: a flight's figures, list and comment
// never carry over to the idle page nor to the next flight, resumed or new.
TEST(PaginaVooCiclo, FimEInicioNaoGuardamOVooAnterior) {
  PaginaVoo pagina(
      nullptr, [] {}, [] {});
  const Json info = {{"numero", "RZV123"},       {"origem", "SBGR"},
                     {"destino", "SBRJ"},        {"matricula", "PR-XYZ"},
                     {"partida_local", "10:00"}, {"chegada_local", "11:00"}};
  const auto em_voo = [&] {
    pagina.iniciado(info);
    DadosVoo d = em_cruzeiro();
    d.eta = "14:00Z";
    d.eta_local = "11:00";
    pagina.mostrar(d, 185);
    pagina._novo_evento("• Toque com 185 fpm");
    pagina.e_coment()->setText("Voo de teste, pouso suave");
  };
  const auto ocioso = [&](const char* quando) {
    SCOPED_TRACE(quando);
    for (const auto& chave :
         {"alt", "ias", "gs", "vs", "proa", "comb", "usado", "tempo", "dist", "eta"})
      EXPECT_EQ(pagina.valor(chave)->text(), "—") << chave;
    EXPECT_EQ(pagina.lbl_prog()->text(), "");
    EXPECT_DOUBLE_EQ(pagina.barra()->valor(), 0.0);
    EXPECT_EQ(pagina.lbl_nota()->text(), "—");
    EXPECT_EQ(pagina.lbl_toque()->text(), "Pouso: —");
    EXPECT_EQ(pagina.txt_ev()->toPlainText(), "");
    EXPECT_EQ(pagina.e_coment()->text(), "");
    EXPECT_EQ(pagina.lbl_fase()->text(), "—");
  };

  em_voo();
  pagina.encerrado();
  ocioso("cancelado");
  EXPECT_EQ(pagina.faixa()->fase(), std::nullopt);
  EXPECT_EQ(pagina.lbl_voo_tit()->text(), "Nenhum voo em andamento");
  EXPECT_TRUE(pagina.lbl_voo_sub()->text().startsWith("Escolha uma reserva no Início"));
  EXPECT_TRUE(pagina.lbl_resultado()->isHidden());

  em_voo();
  pagina.encerrado("Último voo (RZV123): nota 90 — Aprovado", VERDE);
  ocioso("enviado");
  EXPECT_EQ(pagina.faixa()->fase(), std::nullopt);
  EXPECT_FALSE(pagina.lbl_resultado()->isHidden());
  EXPECT_EQ(pagina.lbl_resultado()->text(), "Último voo (RZV123): nota 90 — Aprovado");

  // A resumed flight starts here too: what was on the page is not its own.
  em_voo();
  pagina.e_coment()->setText("digitado antes");
  pagina.iniciado(info);
  ocioso("retomado");
  EXPECT_EQ(pagina.lbl_voo_tit()->text(), "RZV123   SBGR → SBRJ");
  EXPECT_EQ(pagina.faixa()->fase(), "Embarque");
  EXPECT_TRUE(pagina.lbl_resultado()->isHidden());
}

}  // namespace
}  // namespace darevuze::ui
