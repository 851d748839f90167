/*
 * Lists the pilot's flights as the site returns them and opens the detail of a selected one.
 * Requests go out through sessao_.chamar with one function for the reply and one for failure, and
 * both run the same closing step, so the buttons come back either way. carregando_ counts history
 * requests and abrindo_ holds the ids of details on their way; the table itself is the page's only
 * copy of the flights, and the row id is what leads back to a flight.
 */
#include "ui/pagina_historico.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/janela_detalhe.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"
#include "ui/sessao.h"

namespace darevuze::ui {

CelulasHistorico celulas_historico(const site::EntradaHistorico& e) {
  CelulasHistorico c;
  c.data = data_completa(e.data);
  // A number that is missing and one that is sent empty both show the dash.
  c.voo = e.numero && !e.numero->empty() ? *e.numero : "—";
  c.trecho = e.origem + " → " + e.destino;
  // A type outside the table reads as its ICAO code, never as an empty cell.
  const std::string matricula = e.matricula.value_or(""),
                    aviao = nome_aviao(std::nullopt, e.icao_tipo);
  // The space is added when both parts exist: "PR-ABC" and "A320" give "PR-ABC A320". With one
  // part empty, the plain sum is the other part without a stray space; with both empty it is "",
  // which the next line turns into a dash.
  c.aviao = matricula.empty() || aviao.empty() ? matricula + aviao : matricula + " " + aviao;
  if (c.aviao.empty()) c.aviao = "—";
  c.tempo =
      hm(e.minutos_voo ? std::optional<double>(static_cast<double>(*e.minutos_voo)) : std::nullopt);
  // A rate of 0 is shown as missing. The typed value decides that, while the text comes from the
  // raw reply so that it reads as sent.
  c.pouso = e.taxa_pouso_fpm && *e.taxa_pouso_fpm != 0
                ? "-" + texto_enviado(campo(e.bruto, "taxa_pouso_fpm")) + " fpm"
                : "—";
  // Tested for presence alone, unlike the landing rate: a grade of 0 is a real grade and is shown.
  c.nota = e.nota ? texto_enviado(campo(e.bruto, "nota")) : "—";
  c.status = rotulo(STATUS, e.status);
  return c;
}

PaginaHistorico::PaginaHistorico(const Sessao& sessao, QWidget* pai)
    : QFrame(pai), sessao_(sessao) {
  setObjectName("pagina_historico");
  auto* lay = coluna(this);
  auto c = cartao(this);
  auto* lc = coluna(c.corpo, 10);
  // _mostrar_historico passes its cells in this column order and names the "trecho" key for the
  // message row, so a change here has to be made there too.
  auto [quadro, tab] = ui::tabela(c.corpo,
                                  {{"data", "Data", 70, true},
                                   {"voo", "Voo", 80, true},
                                   {"trecho", "Trecho", 120},
                                   {"aviao", "Aeronave", 160},
                                   {"tempo", "Tempo", 60, true},
                                   {"pouso", "Pouso", 90},
                                   {"nota", "Nota", 50, true},
                                   {"status", "Situação", 110}},
                                  16);
  tv_hist_ = tab;
  tv_hist_->setObjectName("tv_hist");
  tv_hist_->setAccessibleName("Meus voos");
  lc->addWidget(quadro, 1);

  auto* rodape = new QWidget(c.corpo);
  auto* lr = linha(rodape, 8);
  bt_detalhes_ = new Botao(
      rodape, "Ver detalhes", [this] { detalhe_voo(); }, "secundario");
  bt_detalhes_->setObjectName("bt_detalhes");
  bt_detalhes_->atalho('D');
  bt_atualizar_ = new Botao(
      rodape, "Atualizar", [this] { carregar_historico(); }, "claro");
  bt_atualizar_->setObjectName("bt_atualizar_historico");
  bt_atualizar_->atalho('Z');
  bt_atualizar_->tecla(Qt::Key_F5);
  dica_ = rotulo(rodape,
                 "Dê dois cliques num voo para ver as ocorrências e o comentário da administração.",
                 fonte_f(9), SUAVE);
  dica_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Two lines when the window is too narrow for one.
  dica_->setWordWrap(true);
  lr->addWidget(bt_detalhes_);
  lr->addWidget(bt_atualizar_);
  lr->addWidget(dica_, 1);
  lc->addWidget(rodape);
  lay->addWidget(c.fora);

  connect(tv_hist_, &QTreeWidget::itemDoubleClicked, this, [this] { detalhe_voo(); });
  connect(tv_hist_, &QTreeWidget::itemSelectionChanged, this, [this] { _atualizar_detalhes(); });
  _atualizar_detalhes();
}

void PaginaHistorico::carregar_historico() {
  if (!sessao_.site()) return;
  // A count rather than a flag, because this method can also be called while the button is off:
  // with two requests out, the first answer leaves 1 and the button stays off until the second.
  ++carregando_;
  bt_atualizar_->habilitar(false);
  // The page lives as long as the window, which outlives the pump's handlers.
  auto fim = [this] {
    if (--carregando_ == 0) bt_atualizar_->habilitar(true);
  };
  sessao_.chamar([](const site::Site& s) { return site::historico(s); },
                 [this, fim](const std::vector<site::EntradaHistorico>& voos) {
                   // Runs before the rows are filled and before ao_receber, so the button's state
                   // does not wait for either.
                   fim();
                   _mostrar_historico(voos);
                   // Calling an empty std::function throws, so the hook is tested first; a page
                   // without one just shows the flights.
                   if (ao_receber) ao_receber(voos);
                 },
                 fim);
}

void PaginaHistorico::_mostrar_historico(const std::vector<site::EntradaHistorico>& voos) {
  tv_hist_->limpar();
  for (const auto& e : voos) {
    const auto c = celulas_historico(e);
    // The status code is the row's only tag: known codes colour the row.
    tv_hist_->adicionar(q(site::texto_id(e.id)),
                        {q(c.data), q(c.voo), q(c.trecho), q(c.aviao), q(c.tempo), q(c.pouso),
                         q(c.nota), q(c.status)},
                        {q(e.status)});
  }
  if (voos.empty()) tv_hist_->adicionar_vazio(ID_SEM_VOOS, "trecho", "Nenhum voo ainda.");
  // The refill does not select the old row again, so the button is worked out anew from whatever
  // is selected now.
  _atualizar_detalhes();
}

void PaginaHistorico::_atualizar_detalhes() {
  // Only a selected flight that has a detail, and is not on its way already.
  const auto id = tv_hist_->selecionado();
  // The id is tested first because the rest dereferences it. The digit test keeps the button off
  // for the "vazio" row and for other ids that are not plain numbers.
  bt_detalhes_->habilitar(id && site::id_so_digitos(Json(id->toStdString())) &&
                          !abrindo_.count(id->toStdString()));
}

void PaginaHistorico::detalhe_voo() {
  const auto sel = tv_hist_->selecionado();
  // The same digit test as for the button, needed again because a double click arrives here
  // directly.
  if (!sel || !site::id_so_digitos(Json(sel->toStdString()))) return;
  const std::string id = sel->toStdString();
  // A second click on a flight already asked for: its window is on its way.
  if (!sessao_.site() || abrindo_.count(id)) return;
  // Entered before the request goes out, so a second double click on the same flight returns above
  // instead of opening two windows.
  abrindo_.insert(id);
  _atualizar_detalhes();
  // id is captured by value because this runs after detalhe_voo has returned, when the selection
  // may already be on another flight.
  auto fim = [this, id] {
    abrindo_.erase(id);
    _atualizar_detalhes();
  };
  sessao_.chamar([id](const site::Site& s) { return site::detalhe_voo(s, Json(id)); },
                 [this, fim](const site::DetalheVoo& d) {
                   // The id is released before the window is made, so the flight can be asked for
                   // again while its window is open.
                   fim();
                   auto* j = new JanelaDetalhe(window(), d);
                   j->show();
                   j->raise();
                 },
                 fim);
}

}  // namespace darevuze::ui
