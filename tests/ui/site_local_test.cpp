// The window against the local airline site running in this process.

#include <QLabel>
#include <algorithm>
#include <sstream>

#include "apoio.h"
#include "base/relogio.h"
#include "site/mensagens.h"
#include "site_local_apoio.h"
#include "tools/site-local/servidor_local.h"
#include "ui/janela_detalhe.h"
#include "ui/kit/botao.h"
#include "ui/kit/formatos.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/tela_login.h"

namespace darevuze::ui::teste {
namespace {

// The expected values come from a second client, direto, which talks to the same server without
// the window, so the window is checked against what the site really holds. The steps build on each
// other: book, sign in, cancel, then revoke the key. The password change has to come last, since
// nothing reads the site through direto after it.
TEST_F(ComSiteLocal, EntraCancelaUmaReservaESaiQuandoAChaveCai) {
  // Two reservations booked beforehand through the site itself.
  const site::Site direto(servidor->url(),
                          site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste"));
  // A leg is booked only if the pilot's profile lists its aircraft type, it is still free and it
  // is a single leg.
  const auto tipos = site::perfil(direto).tipos;
  std::vector<site::ItemReserva> itens;
  for (const auto& v : site::voos_dia(direto)) {
    // Two are enough: one gets cancelled and at least one row must remain in the table.
    if (itens.size() == 2) break;
    const bool pode = std::find(tipos.begin(), tipos.end(), v.icao_tipo) != tipos.end();
    if (v.situacao == "livre" && v.pernas == 1 && pode)
      itens.push_back({v.numero, v.perna, v.data_voo});
  }
  ASSERT_EQ(itens.size(), 2u) << "the local timetable at noon has free single legs";
  site::reservar_lote(direto, itens);
  const auto antes = site::perfil(direto).reservas;
  // At least two, not exactly two, because the pilot may hold reservations already; the later
  // counts therefore start from antes.size().
  ASSERT_GE(antes.size(), 2u);

  gravar_cfg({{"url", servidor->url()}});
  abrir();
  TelaLogin& login = *app->tela_login();
  // Lower case and a trailing space, as a pilot might type it: the sign-in must still reach
  // ZIV001.
  login.campo_login()->setText("ziv001 ");
  login.campo_senha()->setText("senha-de-teste");
  QTest::mouseClick(login.bt_entrar(), Qt::LeftButton);
  ESPERAR_QUE(app->sessao().perfil().has_value(), 10000);
  EXPECT_EQ(app->tela(), "principal");
  EXPECT_TRUE(app->rotulo_piloto()->text().contains("ZIV001"))
      << app->rotulo_piloto()->text().toStdString();

  // Rows must follow the site's order, because the cancel below counts on row 0 being antes[0].
  Tabela* t = app->inicio()->tabela();
  ASSERT_EQ(t->linhas(), static_cast<int>(antes.size()));
  for (int i = 0; i < t->linhas(); ++i)
    EXPECT_EQ(t->id(i).toStdString(), site::texto_id(antes[i].id)) << i;
  EXPECT_TRUE(t->celula(0, "voo").startsWith(QString::fromStdString(antes[0].numero)));

  // No row is selected here, yet the log must name antes[0]: the button acts on the first row by
  // default.
  QTest::mouseClick(app->inicio()->bt_cancelar(), Qt::LeftButton);
  ESPERAR_QUE(no_log("Reserva do " + antes[0].numero + " cancelada."), 10000);
  // The table shrinks some time after the click, so this waits too; with two reservations it goes
  // from 2 rows to 1. The site is then asked directly, to prove the cancel went beyond the window.
  ESPERAR_IGUAL(t->linhas(), static_cast<int>(antes.size()) - 1, 10000);
  EXPECT_EQ(site::perfil(direto).reservas.size(), antes.size() - 1);

  // A new password revokes the key: the next refresh signs the pilot out.
  servidor->companhia().definir_piloto("ZIV001", "outra-senha");
  QTest::mouseClick(app->inicio()->bt_atualizar(), Qt::LeftButton);
  ESPERAR_IGUAL(app->tela(), QString("login"), 10000);
  EXPECT_FALSE(app->sessao().tem_chave());
  EXPECT_EQ(login.linha_mensagem()->text(), "Entre de novo com seu código e senha.");
  // The field keeps the text exactly as typed, space included, so only the password has to be
  // entered again.
  EXPECT_EQ(login.campo_login()->text(), "ziv001 ");
  // A single question is the only box in the whole run, so the refused key is reported on the
  // login screen and not in a dialog.
  EXPECT_TRUE(dialogos->caixas.size() == 1u && dialogos->caixas[0].tipo == "pergunta");
}

TEST_F(ComSiteLocal, BriefingComPlanoETempoDoSiteLocal) {
  const site::Site direto(servidor->url(),
                          site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste"));
  // Saved before the window opens, so the first profile it loads already carries the SimBrief
  // user.
  site::salvar_simbrief(direto, "ziv001");
  const auto tipos = site::perfil(direto).tipos;
  std::vector<site::ItemReserva> itens;
  for (const auto& v : site::voos_dia(direto)) {
    const bool pode = std::find(tipos.begin(), tipos.end(), v.icao_tipo) != tipos.end();
    if (v.situacao == "livre" && v.pernas == 1 && pode) {
      itens.push_back({v.numero, v.perna, v.data_voo});
      break;
    }
  }
  ASSERT_EQ(itens.size(), 1u);
  site::reservar_lote(direto, itens);
  // The first reservation is the one the page is expected to show; it need not be the leg just
  // booked.
  const site::Reserva r = site::perfil(direto).reservas.at(0);

  // The demo's way: the local site also answers the weather.
  qputenv("DAREVUZE_METAR_URL", QByteArray::fromStdString(servidor->url()));
  // With a key in the settings the window connects by itself and the login screen is not used.
  gravar_cfg({{"url", servidor->url()}, {"chave", direto.chave()}});
  abrir();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 10000);
  app->ir("briefing");
  ESPERAR_QUE(app->sessao().briefing().has_value(), 10000);
  PaginaBriefing& pg = *app->pag_briefing();
  EXPECT_TRUE(
      pg.lbl_b_voo()->text().startsWith(QString::fromStdString(r.numero + "   " + r.origem)))
      << pg.lbl_b_voo()->text().toStdString();
  EXPECT_NE(pg.lbl_b_aviso()->text(), "Buscando o plano no SimBrief…");
  const QString origem = QString::fromStdString("Origem · " + r.origem + "\n");
  // The weather has its own wait because it can arrive after the plan.
  ESPERAR_QUE(pg.txt_metar()->toPlainText().startsWith(origem), 10000);
  // Every seeded airport has a report: no "sem METAR agora" for the leg.
  EXPECT_FALSE(pg.txt_metar()->toPlainText().contains("sem METAR agora"))
      << pg.txt_metar()->toPlainText().toStdString();
  EXPECT_TRUE(dialogos->caixas.empty());
}

TEST_F(ComSiteLocal, MeusVoosEEstatisticasDoPilotoSemeado) {
  const site::Site direto(servidor->url(),
                          site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste"));
  const auto hist = site::historico(direto);
  const auto est = site::estatisticas(direto);
  gravar_cfg({{"url", servidor->url()}, {"chave", direto.chave()}});
  abrir();
  ESPERAR_QUE(app->sessao().perfil().has_value(), 10000);

  app->ir("historico");
  Tabela* t = app->historico()->tabela();
  ESPERAR_IGUAL(t->linhas(), static_cast<int>(hist.size()), 10000);
  // Stays -1 if no flight was refused, and the assertion after the loop then stops the test before
  // id() gets a negative row. With several refused flights, the last one is used.
  int reprovado = -1;
  for (int i = 0; i < t->linhas(); ++i) {
    SCOPED_TRACE(i);
    const auto& h = hist[static_cast<std::size_t>(i)];
    EXPECT_EQ(t->id(i).toStdString(), site::texto_id(h.id));
    EXPECT_EQ(t->tags(i), QStringList{QString::fromStdString(h.status)});
    if (h.status == "reprovado") reprovado = i;
  }
  ASSERT_GE(reprovado, 0);

  // The refused flight carries the administration's comment and red alerts.
  t->selecionar(t->id(reprovado));
  QTest::mouseClick(app->historico()->bt_detalhes(), Qt::LeftButton);
  ESPERAR_IGUAL(app->findChildren<JanelaDetalhe*>().size(), 1, 10000);
  JanelaDetalhe* j = app->findChildren<JanelaDetalhe*>()[0];
  // Fatal on null, because the next line dereferences the comment label.
  ASSERT_NE(j->comentario(), nullptr);
  EXPECT_TRUE(j->comentario()->text().startsWith("Administração: "));
  EXPECT_TRUE(j->resumo()->text().startsWith("Reprovado · nota "));
  EXPECT_TRUE(j->ocorrencias()->toPlainText().contains(")\n")) << "an alert with its penalty";

  app->ir("estat");
  PaginaEstatisticas* pe = app->estatisticas();
  // The page fills in later, so the first tile is waited for; the checks below rely on the same
  // load.
  ESPERAR_IGUAL(pe->tile("voos")->text().toStdString(), texto_enviado(est.bruto["totais"]["voos"]),
                10000);
  EXPECT_EQ(pe->cv_meses()->itens().size(), est.por_mes.size());
  // One bar per month, whatever its value, while the landings chart below has six bars regardless
  // of the pilot's data.
  EXPECT_EQ(pe->cv_meses()->desenho().retangulos.size(), est.por_mes.size());
  EXPECT_EQ(pe->cv_pousos()->desenho().retangulos.size(), 6u);
  EXPECT_EQ(pe->tv_tipos()->linhas(), static_cast<int>(est.por_tipo.size()));
  EXPECT_EQ(pe->tv_rotas()->linhas(), static_cast<int>(est.rotas.size()));
  EXPECT_TRUE(dialogos->caixas.empty());
}

}  // namespace
}  // namespace darevuze::ui::teste
