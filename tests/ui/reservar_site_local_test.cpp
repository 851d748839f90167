// The booking page and the planner against the local airline site running in
// this process, at noon in Brasília on the demo's first day.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <set>

#include "site/mensagens.h"
#include "site_local_apoio.h"
#include "ui/horario_dia.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_reservar.h"
#include "ui/planejador.h"

namespace darevuze::ui::teste {
namespace {

// Runs the booking page and the planner against the local site, so what they show comes from its
// demo data and not from scripted replies. SetUp logs in to get a key, stores it in the config and
// opens the app, then waits for both the profile and the airports, because the booking checks need
// the first and the planner's lists the second. The tests then click as a pilot would and wait for
// the table, the log or the session to change.
class ReservarNoSiteLocal : public ComSiteLocal {
 protected:
  void SetUp() override {
    ComSiteLocal::SetUp();
    chave = site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste");
    gravar_cfg({{"url", servidor->url()}, {"chave", chave}});
    abrir();
    ESPERAR_QUE(app->sessao().perfil().has_value() && !app->sessao().ordem_aeroportos().empty(),
                10000);
    pagina = app->pagina_reservar();
    // The planner takes its search date from this clock, so it is set before any planner opens;
    // the machine's own date would be another day.
    pagina->usar_relogio(relogio);
  }

  // A set drops order and repeats, which is enough to ask whether some row shows a text.
  std::set<std::string> coluna(const QString& chave_coluna) const {
    std::set<std::string> r;
    Tabela* t = pagina->tabela();
    for (int i = 0; i < t->linhas(); ++i) r.insert(t->celula(i, chave_coluna).toStdString());
    return r;
  }

  std::string chave;
  PaginaReservar* pagina = nullptr;
};

TEST_F(ReservarNoSiteLocal, DemoMostraOsCasosEReservaUmVooInteiro) {
  app->ir("reservar");
  ESPERAR_QUE(app->sessao().voos_dia().has_value(), 10000);
  // With the box ticked the booked, flown, closed and above-rank flights are filtered out, and
  // four of the texts sought below would be missing.
  pagina->so_reservaveis()->setChecked(false);
  const auto sit = coluna("sit");
  auto algum = [&](const std::string& parte) {
    for (const auto& s : sit)
      if (s.find(parte) != std::string::npos) return true;
    return false;
  };
  for (const char* s : {"Livre", "Reservado por você — também com ", "Voado por você",
                        "Reservas encerradas", "Livre (patente maior)", "Livre (+1 piloto)"})
    EXPECT_TRUE(algum(s)) << s;
  const auto voos = coluna("voo");
  EXPECT_TRUE(std::any_of(voos.begin(), voos.end(),
                          [](const auto& v) { return v.find("  ☾") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(voos.begin(), voos.end(),
                          [](const auto& v) { return v.find("  2/") != std::string::npos; }));
  EXPECT_TRUE(coluna("de").count("Próxima madrugada — 08/03/2025 (corujões)"));

  // A multi-leg flight the pilot may book whole: its first leg, answered "yes".
  const auto tipos = app->sessao().perfil()->tipos;
  std::string numero;
  std::size_t pernas = 0;
  for (const auto& v : *app->sessao().voos_dia()) {
    if (v.perna != 1 || v.pernas < 2) continue;
    const auto todas = pernas_do_voo(*app->sessao().voos_dia(), v);
    if (std::all_of(todas.begin(), todas.end(), [&](const auto& p) { return _pode(p, tipos); })) {
      numero = v.numero;
      pernas = todas.size();
      // The row is selected by the flight's key, the same text the table uses as its id.
      pagina->tabela()->selecionar(QString::fromStdString(_chave_voo(v)));
      break;
    }
  }
  // Stops here when the day has no such flight, before a click with nothing selected.
  ASSERT_FALSE(numero.empty());
  const auto antes = app->sessao().reservas().size();
  dialogos->respostas3 = {Dialogos::Resposta::sim};
  QTest::mouseClick(pagina->bt_reservar(), Qt::LeftButton);
  std::string log = "Reservado: " + numero;
  // The first leg shows as the bare number. With three legs the line reads "Reservado: N, N trecho
  // 2, N trecho 3."
  for (std::size_t k = 2; k <= pernas; ++k) log += ", " + numero + " trecho " + std::to_string(k);
  ESPERAR_QUE(no_log(log + "."), 10000);
  ESPERAR_IGUAL(app->sessao().reservas().size(), antes + pernas, 10000);
  EXPECT_EQ(app->pagina_atual(), "inicio");
  // Back on the page the booked legs are the pilot's.
  ESPERAR_QUE(std::count_if(app->sessao().voos_dia()->begin(), app->sessao().voos_dia()->end(),
                            [&](const auto& v) {
                              return v.numero == numero && v.situacao == "reservado";
                            }) == static_cast<long>(pernas),
              10000);
}

TEST_F(ReservarNoSiteLocal, PlanejadorAchaViagensComUmaEDuasTrocas) {
  JanelaPlanejador* j = pagina->planejar_viagem();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->saindo()->count(), 14);
  struct Caso {
    const char* de;
    const char* para;
    const char* tipo;
  };
  for (const auto& c : {Caso{"Guarulhos — SBGR", "Salvador — SBSV", "1 conexão"},
                        Caso{"Florianópolis — SBFL", "Fortaleza — SBFZ", "2 conexões"},
                        Caso{"Campinas — SBKP", "Porto Alegre — SBPA", "com escala"}}) {
    SCOPED_TRACE(c.tipo);
    j->saindo()->setCurrentText(QString::fromUtf8(c.de));
    j->indo()->setCurrentText(QString::fromUtf8(c.para));
    ASSERT_GE(j->saindo()->currentIndex(), 0);
    ASSERT_GE(j->indo()->currentIndex(), 0);
    // Without this the rows of the previous pair would satisfy the wait below at once.
    j->tabela()->limpar();
    QTest::mouseClick(j->bt_procurar(), Qt::LeftButton);
    // Rows alone are not enough: the button comes back on when the search is over.
    ESPERAR_QUE(j->tabela()->linhas() > 0 && j->bt_procurar()->habilitado(), 10000);
    bool achou = false;
    for (int i = 0; i < j->tabela()->linhas(); ++i)
      achou = achou || j->tabela()->celula(i, "tipo") == c.tipo;
    EXPECT_TRUE(achou);
    EXPECT_TRUE(j->status()->text().contains(" hoje. Conexões de 40 min"))
        << j->status()->text().toStdString();
  }
}

}  // namespace
}  // namespace darevuze::ui::teste
