/*
 * Shows the day's timetable under the filters and books flights from it. Loading runs through the
 * session: the list is stored there, and the session's signal then rebuilds the filter boxes and
 * redraws the table. The filter values live in filtros_ and not in the boxes, so they survive a
 * reload that no longer offers them. Booking finds the selected row in the full list, asks the
 * user, and sends the legs as one batch; the trip planner's bookings take the same last step. A
 * successful booking refreshes both the profile and the timetable.
 */
#include "ui/pagina_reservar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogos.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/combo.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"
#include "ui/planejador.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

// Shows the filter's value: chosen among the choices, or kept as the box's
// placeholder when a reload left it out (it keeps filtering).
void mostrar_valor(QComboBox* c, const std::string& valor) {
  // findText gives -1 for a value that is not listed, and the box shows its placeholder only while
  // its index is -1.
  const int i = c->findText(q(valor));
  c->setPlaceholderText(i < 0 ? q(valor) : QString());
  c->setCurrentIndex(i);
}

}  // namespace

// The clock is held as a pointer so that usar_relogio can replace the system clock set here.
PaginaReservar::PaginaReservar(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos,
                               Registrar log, QWidget* pai)
    : QFrame(pai),
      sessao_(sessao),
      tarefas_(std::move(tarefas)),
      dialogos_(dialogos),
      log_(std::move(log)),
      relogio_(&relogio_sistema()) {
  setObjectName("pagina_reservar");
  auto* lay = coluna(this);
  auto c = cartao(this);
  lay->addWidget(c.fora, 1);
  auto* lc = coluna(c.corpo, 10);

  // Filters.
  auto* topo = new QWidget(c.corpo);
  auto* lt = linha(topo, 10);
  // Builds one captioned box, which offers only the "all" choice until a timetable arrives. It
  // listens to activated, which Qt emits for the user's choices and not for changes made by code,
  // so refilling a box does not count as choosing.
  auto filtro = [&](const char* nome, const QString& legenda, int largura) {
    auto f = combo_com_legenda(topo, legenda, largura);
    f.combo->setObjectName(QStringLiteral("filtro_%1").arg(nome));
    f.combo->addItem(q(std::string(TODAS)));
    lt->addWidget(f.bloco);
    const QString chave = QString::fromLatin1(nome);
    connect(f.combo, &QComboBox::activated, this,
            [this, chave, box = f.combo](int) { escolher(chave, box->currentText()); });
    return f.combo;
  };
  origem_ = filtro("origem", "Origem", 26);
  destino_ = filtro("destino", "Destino", 26);
  tipo_ = filtro("tipo", "Aeronave", 16);
  mat_ = filtro("mat", "Matrícula", 22);
  so_reservaveis_ = new QCheckBox("Só reserváveis", topo);
  so_reservaveis_->setObjectName("so_reservaveis");
  so_reservaveis_->setFont(fonte_f(10));
  // Ticked before its handler is connected, so this does not write to the filter. The initial
  // value of filtros_.so_reservaveis has to agree with it.
  so_reservaveis_->setChecked(true);
  lt->addWidget(so_reservaveis_, 0, Qt::AlignBottom);
  lt->addStretch(1);
  connect(so_reservaveis_, &QCheckBox::toggled, this, [this](bool sim) {
    filtros_.so_reservaveis = sim;
    _desenhar_voos();
  });
  lc->addWidget(topo);

  // The cells of each timetable row are placed by position, so they must follow this column order.
  auto [quadro, tab] = ui::tabela(c.corpo,
                                  {{"voo", "Voo", 115, true},
                                   {"partida", "Partida", 65, true},
                                   {"de", "De", 170},
                                   {"para", "Para", 170},
                                   {"chegada", "Chegada", 65, true},
                                   {"aviao", "Aeronave", 170},
                                   {"tempo", "Tempo", 55, true},
                                   {"sit", "Situação", 170}},
                                  14);
  tabela_ = tab;
  tabela_->setObjectName("tv_voos");
  tabela_->setAccessibleName("Voos do dia");
  lc->addWidget(quadro, 1);
  // A double click takes the same path as the button, with the same checks and questions.
  connect(tabela_, &QTreeWidget::itemDoubleClicked, this, [this] { reservar(); });

  auto* botoes = new QWidget(c.corpo);
  auto* lb = linha(botoes, 8);
  bt_reservar_ = new Botao(
      botoes, "Reservar voo", [this] { reservar(); }, "principal");
  bt_atualizar_ = new Botao(
      botoes, "Atualizar lista", [this] { carregar_voos(); }, "secundario");
  bt_planejar_ = new Botao(
      botoes, "Planejar viagem…", [this] { planejar_viagem(); }, "claro");
  bt_reservar_->setObjectName("bt_reservar");
  bt_reservar_->atalho('R');
  bt_atualizar_->setObjectName("bt_atualizar_lista");
  bt_atualizar_->atalho('Z');
  bt_atualizar_->tecla(Qt::Key_F5);
  bt_planejar_->setObjectName("bt_planejar");
  bt_planejar_->atalho('P');
  rodape_ = rotulo(botoes, "", fonte_f(9), SUAVE);
  rodape_->setObjectName("rodape_voos");
  rodape_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Two lines when the window is too narrow for one.
  rodape_->setWordWrap(true);
  lb->addWidget(bt_reservar_);
  lb->addWidget(bt_atualizar_);
  lb->addWidget(bt_planejar_);
  lb->addWidget(rodape_, 1);
  lc->addWidget(botoes);

  connect(&sessao, &Sessao::voos_dia_mudaram, this, [this] {
    _preencher_filtros();
    _desenhar_voos();
  });
  // A new profile brings new rules and a new count of reservations.
  connect(&sessao, &Sessao::reservas_mudaram, this, &PaginaReservar::_desenhar_voos);
  // Built when first shown: the day's flights may be here already.
  if (sessao.voos_dia()) {
    _preencher_filtros();
    _desenhar_voos();
  }
}

// Gives null for an unknown name; escolher rejects such names before it uses the result.
QComboBox* PaginaReservar::combo(const QString& filtro) const {
  if (filtro == "origem") return origem_;
  if (filtro == "destino") return destino_;
  if (filtro == "tipo") return tipo_;
  if (filtro == "mat") return mat_;
  return nullptr;
}

// Serves both the boxes and callers in code. An unknown filter name changes nothing.
void PaginaReservar::escolher(const QString& filtro, const QString& valor) {
  std::string* alvo = filtro == "origem"    ? &filtros_.origem
                      : filtro == "destino" ? &filtros_.destino
                      : filtro == "tipo"    ? &filtros_.tipo
                      : filtro == "mat"     ? &filtros_.mat
                                            : nullptr;
  if (!alvo) return;
  *alvo = valor.toStdString();
  // Brings the box in line when the call came from code; this does not emit activated, so escolher
  // is not entered again.
  mostrar_valor(combo(filtro), *alvo);
  _desenhar_voos();
}

void PaginaReservar::carregar_voos() {
  if (!sessao_.site()) return;
  // Loads can overlap, for example when a booking reloads the list during a manual refresh. The
  // button comes back when the last one ends: with two under way, the first to finish leaves the
  // count at 1 and the button disabled.
  ++cargas_;
  bt_atualizar_->habilitar(false);
  // Runs on success and on failure alike, so a failed load also gives the button back.
  auto fim = [this] {
    if (--cargas_ <= 0) {
      cargas_ = 0;
      bt_atualizar_->habilitar(true);
    }
  };
  // The first function gets the site connection and does the request; the widgets are touched only
  // in the two handlers after it.
  sessao_.chamar([](const site::Site& s) { return site::voos_dia(s); },
                 [this, fim](const std::vector<site::VooHorario>& voos) {
                   fim();
                   mostrar_voos(voos);
                 },
                 fim);
}

// Only stores the list: the filters and the table are redrawn by the handler of the session's
// voos_dia_mudaram.
void PaginaReservar::mostrar_voos(std::vector<site::VooHorario> voos) {
  sessao_.definir_voos_dia(std::move(voos));
}

void PaginaReservar::_preencher_filtros() {
  // Before a list is loaded the choices are worked out from an empty one.
  const auto e = escolhas_filtros(sessao_.voos_dia().value_or(std::vector<site::VooHorario>{}));
  auto encher = [](QComboBox* c, const std::vector<std::string>& escolhas,
                   const std::string& valor) {
    QStringList itens;
    for (const auto& s : escolhas) itens << q(s);
    // Clearing and refilling moves the box's index several times; with its signals blocked no
    // listener sees those steps. The value shown afterwards comes from the stored filter, not from
    // the old index.
    c->blockSignals(true);
    c->clear();
    c->addItems(itens);
    mostrar_valor(c, valor);
    c->blockSignals(false);
  };
  encher(origem_, e.origem, filtros_.origem);
  encher(destino_, e.destino, filtros_.destino);
  encher(tipo_, e.tipo, filtros_.tipo);
  encher(mat_, e.mat, filtros_.mat);
}

// Leaves the table as it is until a timetable has been loaded. Reads the rules from the profile on
// each call, so a new profile changes which flights count as bookable.
void PaginaReservar::_desenhar_voos() {
  if (!sessao_.voos_dia()) return;
  const RegrasReserva regras = regras_de(sessao_.perfil());
  const auto linhas = linhas_voos(*sessao_.voos_dia(), filtros_, regras.tipos);
  // Painting is held back during the refill, so the user does not see the table empty or half
  // filled.
  tabela_->setUpdatesEnabled(false);
  tabela_->limpar();
  for (const auto& l : linhas) {
    // A message row carries its sentence in the third cell, index 2, which is the "de" column;
    // such a row needs at least three cells.
    QStringList celulas;
    celulas.reserve(static_cast<int>(l.celulas.size()));
    for (const auto& t : l.celulas) celulas << q(t);
    const QStringList tags = l.tag.empty() ? QStringList{} : QStringList{q(l.tag)};
    // The rows without a flight read across the table: the separator from its
    // own cell, the sentence of an empty list from the table's left edge.
    if (l.id.empty() && l.tag != "separador")
      tabela_->adicionar_vazio({}, "de", celulas[2], tags);
    else if (l.id.empty())
      tabela_->adicionar(q(l.id), celulas, tags)->setFirstColumnSpanned(true);
    else
      tabela_->adicionar(q(l.id), celulas, tags);
  }
  tabela_->setUpdatesEnabled(true);
  rodape_->setText(q(rodape_voos(regras, sessao_.reservas().size())));
}

// Books the selected flight in three stages: find the row, check that it may be booked, then ask.
// Each way out before the end leaves the booking button enabled and sends nothing.
void PaginaReservar::reservar() {
  if (!sessao_.site()) return;
  // A double click while a booking is on its way must not send another.
  if (!bt_reservar_->habilitado()) return;
  const std::vector<site::VooHorario> voos =
      sessao_.voos_dia().value_or(std::vector<site::VooHorario>{});
  const auto tipos = regras_de(sessao_.perfil()).tipos;
  const auto sel = tabela_->selecionado();
  const site::VooHorario* achado = nullptr;
  // Separator and message rows have an empty id and count as no choice.
  if (sel && !sel->isEmpty()) {
    // The ids are built from the full list, not the filtered one, and read by the same index as
    // the flights, so there must be one for each flight.
    const auto ids = ids_linhas(voos);
    for (std::size_t i = 0; i < voos.size() && !achado; ++i)
      if (q(ids[i]) == *sel) achado = &voos[i];
  }
  Dialogos& d = dialogos_;
  QWidget* janela = window();
  if (!achado) {
    d.informar(janela, "Escolha um voo da lista.");
    return;
  }
  // A copy: the boxes below run the event loop, and a reload may replace the list.
  const site::VooHorario v = *achado;
  // The table can also list flights that are not bookable, so the rule is checked here and the
  // user is told why.
  if (!_pode(v, tipos)) {
    d.informar(janela, q(texto_indisponivel(v)));
    return;
  }
  // Starts with the chosen leg alone. For a flight of three legs, "yes" replaces it with all
  // three, "no" keeps the one, and "cancel" sends nothing.
  std::vector<site::ItemReserva> itens{item_de(v)};
  if (v.pernas > 1) {
    const auto pernas = pernas_do_voo(voos, v);
    const auto r = d.perguntar_sim_nao_cancelar(janela, q(pergunta_voo_inteiro(v, pernas.size())),
                                                Dialogos::Resposta::sim);
    if (r == Dialogos::Resposta::cancelar) return;
    if (r == Dialogos::Resposta::sim) {
      // All legs are checked before the list is replaced: one that cannot be booked stops the
      // whole request, so no partial flight is sent.
      for (const auto& p : pernas)
        if (!_pode(p, tipos)) {
          d.informar(janela,
                     "Algum trecho deste voo não está livre para você. Reserve só o trecho.");
          return;
        }
      itens.clear();
      for (const auto& p : pernas) itens.push_back(item_de(p));
    }
  } else if (!d.perguntar_sim_nao(janela, q(pergunta_trecho(v)), Dialogos::Resposta::sim)) {
    return;
  }
  // Disabled before the call goes out, which is what the check at the top relies on. The QPointer
  // becomes null if the button is destroyed before the answer comes.
  bt_reservar_->habilitar(false);
  _reservar_itens(itens, [b = QPointer<Botao>(bt_reservar_)] {
    if (b) b->habilitar(true);
  });
}

// Shared by this page and the trip planner. The planner's bookings pass no `reabilitar`, hence the
// checks before each direct call.
void PaginaReservar::_reservar_itens(const std::vector<site::ItemReserva>& itens,
                                     std::function<void()> reabilitar) {
  // Signed out while a question was open.
  if (!sessao_.site()) {
    if (reabilitar) reabilitar();
    return;
  }
  // The functions hold their own copies of the items, because they run after the caller's list may
  // be gone.
  sessao_.chamar([itens](const site::Site& s) { site::reservar_lote(s, itens); },
                 [this, itens, reabilitar] {
                   // On success the button returns first, then the booking is logged and both
                   // reloads begin. On failure only `reabilitar` runs: nothing is reloaded and
                   // reservado is not emitted.
                   if (reabilitar) reabilitar();
                   log_(q(texto_reservado(itens)));
                   sessao_.conectar();
                   carregar_voos();
                   emit reservado();
                 },
                 reabilitar);
}

// Each call creates a new window. It gets the clock in use at this moment, so a later usar_relogio
// affects only planners opened after it.
JanelaPlanejador* PaginaReservar::planejar_viagem() {
  if (!sessao_.site()) return nullptr;
  auto* j = new JanelaPlanejador(
      sessao_, tarefas_, dialogos_, *relogio_,
      [this](const std::vector<site::ItemReserva>& itens) { _reservar_itens(itens); }, window());
  j->show();
  j->raise();
  j->activateWindow();
  return j;
}

}  // namespace darevuze::ui
