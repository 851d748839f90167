/*
 * Shows the flights of the local logbook in a table with a text filter and opens a selected one in
 * a window of its own. File reading goes through tarefas_.em_thread: the first function works on
 * captured copies and touches no widget, the second takes its result to the page, and the third
 * just releases the busy state. A reading ends up in voos_, erro_ and aviso_diario_, and _filtrar
 * rebuilds the table from those three, so typing in the filter reads no file. The counters pedido_
 * and carregando_ and the set abrindo_ keep overlapping requests apart.
 */
#include "ui/pagina_diario.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "diario/diario.h"
#include "tracker/rastreador.h"
#include "ui/dialogos.h"
#include "ui/diario/desenho_diario.h"
#include "ui/janela_diario.h"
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

namespace {

namespace fs = std::filesystem;

// Cells go into the table by position, so this order must stay that of the columns declared in the
// constructor. passa_filtro searches the same list, which keeps the filter to text the pilot can
// see.
QStringList lista(const CelulasDiario& c) {
  return {q(c.data),  q(c.voo),   q(c.trecho), q(c.aviao),
          q(c.tempo), q(c.pouso), q(c.nota),   q(c.situacao)};
}

// What opening a flight reads off the window thread.
struct VooAberto {
  // Also null when erro is set, so erro has to be looked at first.
  std::shared_ptr<const diario::VooDiario> voo;  // null when the flight is gone
  std::shared_ptr<const diario::Mapa> mapa;
  std::string erro;       // the logbook could not be read
  std::string erro_mapa;  // the coastline could not be read
};

}  // namespace

CelulasDiario celulas_diario(const diario::ResumoVoo& r) {
  CelulasDiario c;
  c.data = data_diario(r.inicio);
  c.voo = r.numero.empty() ? "—" : r.numero;
  c.trecho = r.origem + " → " + r.destino;
  c.aviao = aviao_diario(r);
  // The test is for presence, not value: a flight of 0 minutes still goes through hm, and the dash
  // stands for a missing duration.
  c.tempo = r.minutos ? hm(static_cast<double>(*r.minutos)) : "—";
  if (r.toque_fpm) {
    const auto [classe, cor] = rastreio::classe_pouso(static_cast<double>(*r.toque_fpm));
    // The minus sign is added here to the stored number: 180 reads "-180 fpm · " followed by the
    // class that classe_pouso gives for 180.
    c.pouso = "-" + std::to_string(*r.toque_fpm) + " fpm · " + std::string(classe);
  } else {
    c.pouso = "—";
  }
  c.nota = r.nota.is_null() ? "—" : texto_enviado(r.nota);
  c.situacao = situacao_diario(r);
  return c;
}

std::string etiqueta_diario(const diario::ResumoVoo& r) {
  if (r.situacao == diario::CANCELADO || r.situacao == diario::NAO_ENVIADO) return "fechado";
  // A status that is still empty comes out as an empty tag, which _filtrar turns into a row
  // without tags.
  if (r.situacao == diario::ENVIADO) return r.status;
  return {};
}

bool passa_filtro(const CelulasDiario& c, const QString& filtro) {
  // The cells are joined with a space and the filter is split on spaces, so no word can match
  // across two cells. "gru 320" passes a row that has "gru" in one cell and "320" in another, in
  // either order.
  const QString linha = lista(c).join(' ');
  for (const QString& palavra : filtro.split(' ', Qt::SkipEmptyParts))
    if (!linha.contains(palavra, Qt::CaseInsensitive)) return false;
  return true;
}

ListaDiario ler_lista_diario(const fs::path& arquivo) {
  std::error_code ec;
  // With the error_code argument exists does not throw; a check that fails returns false and is
  // treated like a missing file, with erro left empty.
  if (!fs::exists(arquivo, ec)) return {};
  try {
    // Fills voos and erro in declaration order. aviso stays empty here, and carregar sets it
    // afterwards.
    return {diario::BancoDiario::abrir_leitura(arquivo)->listar(), {}};
  } catch (const std::exception& e) {
    return {{}, e.what()};
  }
}

PaginaDiario::PaginaDiario(const Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos,
                           Registrar log, std::shared_ptr<diario::Diario> diario,
                           fs::path arquivo_mapa, QWidget* pai)
    : QFrame(pai),
      sessao_(sessao),
      tarefas_(std::move(tarefas)),
      dialogos_(dialogos),
      log_(std::move(log)),
      diario_(std::move(diario)),
      arquivo_mapa_(std::move(arquivo_mapa)) {
  setObjectName("pagina_diario");
  auto* lay = coluna(this);
  auto c = cartao(this);
  auto* lc = coluna(c.corpo, 10);

  auto* topo = new QWidget(c.corpo);
  auto* lt = linha(topo, 10);
  auto* legenda = rotulo(topo, "Filtrar", fonte_f(9, true), SUAVE);
  filtro_ = new QLineEdit(topo);
  filtro_->setObjectName("filtro_diario");
  filtro_->setAccessibleName("Filtrar");
  filtro_->setPlaceholderText("voo, aeroporto, matrícula, situação…");
  filtro_->setClearButtonEnabled(true);
  filtro_->setFont(fonte_f(10));
  filtro_->setMinimumWidth(280);
  aviso_ = rotulo(topo, "", fonte_f(9), SUAVE);
  aviso_->setObjectName("aviso_diario");
  aviso_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  aviso_->setWordWrap(true);
  lt->addWidget(legenda);
  lt->addWidget(filtro_);
  lt->addWidget(aviso_, 1);
  lc->addWidget(topo);

  // The first text of a column is its key; _filtrar names "trecho" to place the message of an
  // empty table, so renaming that key means changing both places.
  auto [quadro, tab] = ui::tabela(c.corpo,
                                  {{"data", "Data (UTC)", 80},
                                   {"voo", "Voo", 70, true},
                                   {"trecho", "Trecho", 110},
                                   {"aviao", "Aeronave", 130},
                                   {"tempo", "Tempo", 55, true},
                                   {"pouso", "Pouso", 120},
                                   {"nota", "Nota", 45, true},
                                   {"status", "Situação", 95}},
                                  14);
  tabela_ = tab;
  tabela_->setObjectName("tv_diario");
  tabela_->setAccessibleName("Diário de bordo");
  lc->addWidget(quadro, 1);

  auto* rodape = new QWidget(c.corpo);
  auto* lr = linha(rodape, 8);
  bt_abrir_ = new Botao(
      rodape, "Ver o voo", [this] { abrir_voo(); }, "secundario");
  bt_abrir_->setObjectName("bt_abrir_diario");
  bt_abrir_->atalho('V');
  bt_atualizar_ = new Botao(
      rodape, "Atualizar", [this] { carregar(); }, "claro");
  bt_atualizar_->setObjectName("bt_atualizar_diario");
  bt_atualizar_->atalho('Z');
  bt_atualizar_->tecla(Qt::Key_F5);
  auto* dica = rotulo(
      rodape, "Dê dois cliques num voo para ver o trajeto, o perfil e o pouso, e exportá-lo.",
      fonte_f(9), SUAVE);
  dica->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Two lines when the window is too narrow for one.
  dica->setWordWrap(true);
  lr->addWidget(bt_abrir_);
  lr->addWidget(bt_atualizar_);
  lr->addWidget(dica, 1);
  lc->addWidget(rodape);
  lay->addWidget(c.fora);

  // Filtering works on the flights already in memory, so it can run at each keystroke.
  connect(filtro_, &QLineEdit::textChanged, this, [this] { _filtrar(); });
  connect(tabela_, &QTreeWidget::itemDoubleClicked, this, [this] { abrir_voo(); });
  connect(tabela_, &QTreeWidget::itemSelectionChanged, this, [this] { _atualizar_abrir(); });
  // Nothing is selected yet, so this starts the page with the open button off.
  _atualizar_abrir();
}

void PaginaDiario::carregar() {
  // The number n marks this reading, while carregando_ counts those still out. With two calls in a
  // row, the answer with n = 1 finds pedido_ at 2 and is dropped, yet still lowers carregando_
  // from 2 to 1; the second answer is shown and brings it to 0, which turns the button on again.
  // Dropped and failed readings must count down too, or the button would stay off.
  const int n = ++pedido_;
  ++carregando_;
  bt_atualizar_->habilitar(false);
  // The page lives as long as the window, which outlives the pump's handlers.
  tarefas_.em_thread(
      [d = diario_] {
        // What the flight handed over so far is in the file before it is read.
        d->sincronizar();
        ListaDiario l = ler_lista_diario(d->arquivo());
        // Set whether or not the list could be read, since ler_lista_diario returns its error
        // instead of throwing it.
        l.aviso = d->situacao();
        return l;
      },
      [this, n](const ListaDiario& l) {
        if (--carregando_ == 0) bt_atualizar_->habilitar(true);
        if (n == pedido_) _mostrar(l);
      },
      [this] {
        if (--carregando_ == 0) bt_atualizar_->habilitar(true);
      });
}

void PaginaDiario::_mostrar(const ListaDiario& l) {
  // erro_ still holds the previous reading's error, so this comparison must come before the
  // assignment below. The same error on repeated readings is logged once, and again if a good
  // reading came between.
  if (!l.erro.empty() && l.erro != erro_)
    log_("Erro: não consegui ler o diário de bordo: " + q(l.erro));
  // After a failed reading this list is empty, so flights from an earlier reading leave the table
  // as well.
  voos_ = l.voos;
  erro_ = l.erro;
  aviso_diario_ = l.aviso;
  _filtrar();
}

void PaginaDiario::_filtrar() {
  // limpar removes the rows, so the selected id is taken first and selected again after the
  // refill. That way a selection outlives a filter change or a reload while its flight is still
  // listed.
  const auto sel = tabela_->selecionado();
  tabela_->limpar();
  const QString f = filtro_->text();
  int mostrados = 0;
  for (const auto& r : voos_) {
    const CelulasDiario c = celulas_diario(r);
    if (!passa_filtro(c, f)) continue;
    const std::string tag = etiqueta_diario(r);
    tabela_->adicionar(QString::number(r.id), lista(c),
                       tag.empty() ? QStringList{} : QStringList{q(tag)});
    ++mostrados;
  }
  // A reading error goes before the logbook's own notice, and both go before the count, because
  // the label holds one text at a time.
  if (!erro_.empty()) {
    aviso_->setText("Não consegui ler o diário de bordo: " + q(erro_));
    cor_texto(aviso_, VERMELHO);
  } else if (!aviso_diario_.empty()) {
    // A logbook set aside, or one that cannot be written now: said where the
    // pilot looks, not only in the log.
    aviso_->setText(q(aviso_diario_));
    cor_texto(aviso_, VERMELHO);
  } else {
    // The colour is set back because an earlier error may have left the label red. With 12 flights
    // kept, a filter that passes 3 gives "3 de 12 voos", and one that passes all 12 gives "12 voos
    // no diário".
    cor_texto(aviso_, SUAVE);
    if (voos_.empty())
      aviso_->setText("");
    else if (mostrados == static_cast<int>(voos_.size()))
      aviso_->setText(voos_.size() == 1 ? "1 voo no diário"
                                        : QStringLiteral("%1 voos no diário").arg(voos_.size()));
    else
      aviso_->setText(QStringLiteral("%1 de %2 voos").arg(mostrados).arg(voos_.size()));
  }
  // erro_ is tested before voos_ because a failed reading leaves voos_ empty too, and would
  // otherwise be announced as a logbook without flights.
  if (mostrados == 0) {
    QString texto = "Nenhum voo no diário ainda: cada voo feito neste computador fica aqui.";
    if (!erro_.empty())
      texto = "O diário de bordo não pôde ser lido.";
    else if (!voos_.empty())
      texto = "Nenhum voo com “" + f.trimmed() + "”.";
    // This row's id is not a number, so toLongLong fails on it and it can be neither opened nor
    // used to enable the button.
    tabela_->adicionar_vazio(ID_DIARIO_VAZIO, "trecho", texto);
  }
  if (sel) tabela_->selecionar(*sel);
  _atualizar_abrir();
}

void PaginaDiario::_atualizar_abrir() {
  const auto sel = tabela_->selecionado();
  // Stays false when nothing is selected; otherwise toLongLong sets it. The 0 used as a fallback
  // id therefore never counts as a flight.
  bool ok = false;
  const long long id = sel ? sel->toLongLong(&ok) : 0;
  bt_abrir_->habilitar(ok && !abrindo_.count(id));
}

void PaginaDiario::abrir_voo() {
  const auto sel = tabela_->selecionado();
  bool ok = false;
  const long long id = sel ? sel->toLongLong(&ok) : 0;
  // Repeats the button's test because a double click gets here without passing through the button.
  if (!ok || abrindo_.count(id)) return;
  // Marked before the reading starts, so that a second click finds the id here. Both endings below
  // erase it, or the flight could not be opened again.
  abrindo_.insert(id);
  _atualizar_abrir();
  // The session's airports as they are now; the window keeps its copy.
  const voo::Aeroportos aeroportos = sessao_.aeroportos();
  tarefas_.em_thread(
      [d = diario_, id, mapa = mapa_, arquivo_mapa = arquivo_mapa_] {
        VooAberto a;
        // Null until a map has been kept by an earlier opening; in that case it is loaded below,
        // and just for a flight that was found.
        a.mapa = mapa;
        try {
          // An empty result means the id is no longer in the file: voo stays null with no error,
          // which the window side reports differently from a failed reading.
          if (auto v = diario::BancoDiario::abrir_leitura(d->arquivo())->ler(id))
            a.voo = std::make_shared<const diario::VooDiario>(std::move(*v));
        } catch (const std::exception& e) {
          a.erro = e.what();
        }
        if (a.voo && !a.mapa) {
          try {
            a.mapa = std::make_shared<const diario::Mapa>(diario::Mapa::carregar(arquivo_mapa));
          } catch (const std::exception& e) {
            // The track is drawn all the same, over an empty sea.
            a.erro_mapa = e.what();
            a.mapa = std::make_shared<const diario::Mapa>();
          }
        }
        return a;
      },
      [this, id, aeroportos](const VooAberto& a) {
        abrindo_.erase(id);
        _atualizar_abrir();
        if (!a.erro_mapa.empty()) log_("Erro: o mapa do litoral não abriu: " + q(a.erro_mapa));
        // Two flights opened before any map is kept may both load one; the first to arrive stays
        // and later windows share it. The empty map that follows a failed load is kept in the same
        // way, so later openings neither load nor log again.
        if (!mapa_) mapa_ = a.mapa;
        // Must precede the test for a null voo, since a failed reading leaves voo null and would
        // be announced as a flight that is gone.
        if (!a.erro.empty()) {
          const QString m = "Não consegui abrir o voo do diário de bordo: " + q(a.erro);
          log_("Erro: " + m);
          dialogos_.erro(window(), m);
          return;
        }
        if (!a.voo) {
          dialogos_.erro(window(), QStringLiteral("O voo nº %1 não está mais no diário.").arg(id));
          // The table still lists a flight the file no longer has, so it is read again.
          carregar();
          return;
        }
        auto* j = new JanelaDiario(window(), a.voo, mapa_, aeroportos_mapa(*a.voo, aeroportos),
                                   tarefas_, dialogos_, log_);
        j->show();
        j->raise();
      },
      [this, id] {
        abrindo_.erase(id);
        _atualizar_abrir();
      });
}

}  // namespace darevuze::ui
