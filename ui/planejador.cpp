/*
 * Builds the trip planner window and runs its two actions, searching and booking. A search turns
 * the two combo positions into airport codes, hands the request to the session and returns through
 * a success or failure callback. Success stores the trips and rebuilds the table from them.
 * Booking goes the other way, from the selected row's id back to an index in the stored trips, so
 * the table and the stored list must change together.
 */
#include "ui/planejador.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/dialogos.h"
#include "ui/kit/botao.h"
#include "ui/kit/combo.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"
#include "ui/sessao.h"

namespace darevuze::ui {

JanelaPlanejador::JanelaPlanejador(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos,
                                   const Relogio& relogio, Reservar reservar, QWidget* janela)
    : QDialog(janela),
      sessao_(sessao),
      tarefas_(std::move(tarefas)),
      dialogos_(dialogos),
      relogio_(relogio),
      reservar_(std::move(reservar)),
      aeroportos_(aeroportos_escolha(sessao.ordem_aeroportos(), sessao.aeroportos_info())) {
  // close() also destroys the window, so a callback that can arrive later has to check that it
  // still exists.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Planejar viagem");
  setModal(false);
  setObjectName("planejador");
  pintar_fundo(this, CARTAO);
  resize(900, 520);
  auto* lay = coluna(this, 10, {18, 14, 18, 14});

  auto* topo = new QWidget(this);
  auto* lt = linha(topo, 10);
  // Labels follow the order of aeroportos_, since procurar() uses a combo's index directly on that
  // list: the third label, index 2, stands for aeroportos_[2]. Sorting or filtering the labels
  // alone would search the wrong airports.
  QStringList nomes;
  for (const auto& a : aeroportos_) nomes << q(a.rotulo());
  auto escolha = [&](const QString& legenda) {
    auto c = combo_com_legenda(topo, legenda, 34);
    c.combo->addItems(nomes);
    // Nothing chosen until the pilot picks.
    c.combo->setCurrentIndex(-1);
    lt->addWidget(c.bloco);
    return c.combo;
  };
  saindo_ = escolha("Saindo de");
  indo_ = escolha("Indo para");
  saindo_->setObjectName("saindo_de");
  indo_->setObjectName("indo_para");
  bt_procurar_ = new Botao(
      topo, "Procurar", [this] { procurar(); }, "principal");
  bt_procurar_->setObjectName("bt_procurar");
  bt_procurar_->atalho('P');
  bt_procurar_->setDefault(true);
  lt->addWidget(bt_procurar_, 0, Qt::AlignBottom);
  lt->addStretch(1);
  lay->addWidget(topo);

  status_ = rotulo(this, "Escolha origem e destino e clique em Procurar.", fonte_f(9), SUAVE);
  status_->setObjectName("status_planejador");
  lay->addWidget(status_);

  auto [quadro, tab] = ui::tabela(this,
                                  {{"hora", "Saída → chegada (BRT)", 150, true},
                                   {"tempo", "Tempo", 60},
                                   {"tipo", "", 110},
                                   {"trechos", "Trechos", 520}},
                                  12, 18);
  tabela_ = tab;
  tabela_->setObjectName("tv_viagens");
  // A double click books; it must not fold the trip away too.
  tabela_->setExpandsOnDoubleClick(false);
  connect(tabela_, &QTreeWidget::itemDoubleClicked, this, [this] { reservar_viagem(); });
  lay->addWidget(quadro, 1);

  auto* baixo = new QWidget(this);
  auto* lb = linha(baixo);
  bt_reservar_ = new Botao(
      baixo, "Reservar viagem selecionada", [this] { reservar_viagem(); }, "principal");
  bt_reservar_->setObjectName("bt_reservar_viagem");
  bt_reservar_->atalho('R');
  lb->addWidget(bt_reservar_);
  lb->addStretch(1);
  lay->addWidget(baixo);
}

void JanelaPlanejador::procurar() {
  // An index is -1 until something is picked, so a click before both choices are made does
  // nothing.
  const int o = saindo_->currentIndex(), d = indo_->currentIndex();
  if (o < 0 || d < 0 || o >= static_cast<int>(aeroportos_.size()) ||
      d >= static_cast<int>(aeroportos_.size()))
    return;
  // One search at a time; and none once signed out.
  if (!bt_procurar_->habilitado() || !sessao_.site()) return;
  status_->setText("Procurando…");
  // The disabled button is itself the mark of a search in progress, which is why both callbacks
  // enable it again.
  bt_procurar_->habilitar(false);
  // Read at each search, so a window left open overnight does not keep the date it was opened on.
  const std::string data = data_brasilia(relogio_.agora());
  // The pilot may close the window before the answer comes. The request carries its own copies of
  // the codes and date, and the callbacks reach the window only through this pointer, which
  // becomes null once it is destroyed.
  QPointer<JanelaPlanejador> eu(this);
  sessao_.chamar([origem = aeroportos_[o].icao, destino = aeroportos_[d].icao,
                  data](const site::Site& s) { return site::conexoes(s, origem, destino, data); },
                 [eu](const std::vector<site::Viagem>& v) {
                   if (!eu) return;
                   eu->bt_procurar_->habilitar(true);
                   eu->mostrar_viagens(v);
                 },
                 [eu] {
                   if (eu) eu->bt_procurar_->habilitar(true);
                 });
}

void JanelaPlanejador::mostrar_viagens(std::vector<site::Viagem> viagens) {
  // Moved before the rows are built: from here on `viagens` must not be read, and row ids refer to
  // positions in viagens_.
  viagens_ = std::move(viagens);
  tabela_->limpar();
  for (const auto& l : linhas_viagens(viagens_)) {
    QStringList celulas, tags;
    for (const auto& c : l.celulas) celulas << q(c);
    for (const auto& t : l.tags) tags << q(t);
    auto* it = tabela_->adicionar(q(l.id), celulas, tags, q(l.pai));
    // A row without a parent is the trip itself and gets bold in every column; its legs keep the
    // normal font.
    if (l.pai.empty())
      for (int c = 0; c < tabela_->columnCount(); ++c) it->setFont(c, fonte_f(10, true));
  }
  status_->setText(q(status_busca(viagens_.size())));
}

void JanelaPlanejador::reservar_viagem() {
  const auto sel = tabela_->selecionado();
  if (!sel) return;
  const auto i = viagem_da_linha(sel->toStdString(), viagens_.size());
  if (!i) return;
  // A copy, not a reference: while a question box is open a running search can finish and replace
  // viagens_, and the trip booked must be the one the pilot was asked about.
  const site::Viagem v = viagens_[*i];
  Dialogos& d = dialogos_;
  if (!v.livre) {
    d.informar(this, "Algum trecho desta viagem não está livre.");
    return;
  }
  if (!d.perguntar_sim_nao(this, q(pergunta_viagem(v)), Dialogos::Resposta::sim)) return;
  reservar_(itens_viagem(v));
  close();
}

}  // namespace darevuze::ui
