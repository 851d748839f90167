/*
 * Builds the home page and keeps it in step with the session. The constructor lays out the cards,
 * the table and the buttons, then connects the session's signals: a changed profile redraws the
 * career card, changed reservations refill the table. A refill selects the earliest departure, and
 * each change of selection updates the next-flight card and the start button. Reservations are
 * read from the session each time, so a selected row is matched back to its reservation by its
 * text id. Starting and cancelling are handed to the flight controller, whose changes of state
 * come back to the cancel button.
 */
#include "ui/pagina_inicio.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "flight/controle_voo.h"
#include "ui/dialogos.h"
#include "ui/kit/barra.h"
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

const QString NENHUMA = QStringLiteral("Nenhuma reserva — escolha um voo em Reservar.");
// The reservations table of a pilot without any.
const QString SEM_RESERVAS =
    QStringLiteral("Você não tem reservas: os voos que reservar em Reservar aparecem aqui.");

// Adds a counter card to the row and returns its value label alone, which shows a dash until a
// profile fills it in.
QLabel* contador(QWidget* pai, QHBoxLayout* lay, const QString& titulo) {
  auto c = cartao(pai, titulo);
  auto* l = coluna(c.corpo);
  auto* r = rotulo(c.corpo, "—", fonte_f(22, true), TEXTO);
  r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Keeps room for about six average characters, so the card does not shrink around the lone dash.
  r->setMinimumWidth(QFontMetrics(r->font()).averageCharWidth() * 6);
  l->addWidget(r);
  l->addStretch(1);
  lay->addWidget(c.fora);
  return r;
}

}  // namespace

// Formats a reservation once for both of its uses: the six table cells and the longer title and
// detail of the next-flight card.
TextosReserva textos_reserva(const site::Reserva& r) {
  TextosReserva t;
  t.voo = r.numero;
  // Only a flight of several legs gets the suffix: leg 2 of 3 adds "  2/3" to the number. A leg
  // without its number counts as 1.
  if (r.pernas > 1)
    t.voo += "  " + std::to_string(r.perna.value_or(1)) + "/" + std::to_string(r.pernas);
  t.data = data_completa(r.data_voo);
  const std::string utc = hora_z(hora_utc(r.partida_utc));
  // The separator goes in only with a UTC time, so a reservation without one ends at the Brasília
  // time.
  t.partida = hora_brasilia(r.partida_local) + (utc.empty() ? "" : " · " + utc);
  // An airport without its city reads as its code alone, without stray blanks.
  const auto lugar = [](const std::string& icao, const std::string& cidade) {
    return cidade.empty() ? icao : icao + " " + cidade;
  };
  t.trecho = lugar(r.origem, r.cidade_origem) + " → " + lugar(r.destino, r.cidade_destino);
  const std::string aviao = nome_aviao(r.modelo, r.icao_tipo);
  t.aviao = aviao.empty() ? r.matricula : r.matricula + " " + aviao;
  t.tempo = hm(static_cast<double>(r.duracao_min));

  t.titulo = r.numero + "   " + lugar(r.origem, r.cidade_origem) + "  →  " +
             lugar(r.destino, r.cidade_destino);
  // Reuses the departure, aircraft and duration texts built above, so this has to stay after them.
  t.detalhe = data_completa(r.data_voo) + " · partida " + t.partida + " · chegada " +
              hora_brasilia(r.chegada_local) + " · " + t.aviao + " · " + t.tempo + " · " +
              milhar(r.distancia_nm) + " nm";
  return t;
}

PaginaInicio::PaginaInicio(Sessao& sessao, Dialogos& dialogos, Registrar log,
                           voo::ControleVoo& controle, QWidget* pai)
    : QFrame(pai), sessao_(sessao), dialogos_(dialogos), log_(std::move(log)), controle_(controle) {
  setObjectName("pagina_inicio");
  auto* lay = coluna(this, 12);

  // Career and counters.
  auto* topo = new QWidget(this);
  auto* lt = linha(topo, 12);
  auto carreira = cartao(topo, "Sua carreira");
  auto* lc = coluna(carreira.corpo, 4);
  patente_ = rotulo(carreira.corpo, "—", fonte_f(18, true), VINHO);
  progresso_ = rotulo(carreira.corpo, "", fonte_f(9), SUAVE);
  barra_ = new Barra(carreira.corpo);
  lc->addWidget(patente_);
  lc->addWidget(progresso_);
  lc->addSpacing(4);
  lc->addWidget(barra_);
  lc->addStretch(1);
  lt->addWidget(carreira.fora, 1);
  horas_ = contador(topo, lt, "horas voadas");
  voos_ = contador(topo, lt, "voos aprovados");
  lay->addWidget(topo);

  // Next flight.
  auto prox = cartao(this, "Próximo voo");
  auto* lp = coluna(prox.corpo, 4);
  proximo_ = rotulo(prox.corpo, NENHUMA, fonte_f(15, true), TEXTO);
  detalhe_ = rotulo(prox.corpo, "", fonte_f(10), SUAVE);
  proximo_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  detalhe_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Two lines when the window is too narrow for one.
  detalhe_->setWordWrap(true);
  selecionada_ = rotulo(prox.corpo, "", fonte_f(10, true), TEXTO);
  selecionada_->setObjectName("lbl_selecionada");
  selecionada_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  selecionada_->setWordWrap(true);
  selecionada_->hide();
  lp->addWidget(proximo_);
  lp->addWidget(detalhe_);
  lp->addWidget(selecionada_);
  lay->addWidget(prox.fora);

  // Reservations.
  auto res = cartao(this, "Minhas reservas");
  auto* lr = coluna(res.corpo, 10);
  // preencher passes its cells by position, so a column added or moved here needs the same change
  // there.
  auto [quadro, tab] = ui::tabela(res.corpo,
                                  {{"voo", "Voo", 80, true},
                                   {"data", "Data", 70, true},
                                   {"partida", "Partida", 170},
                                   {"trecho", "Trecho", 260},
                                   {"aviao", "Aeronave", 190},
                                   {"tempo", "Tempo", 60, true}},
                                  6);
  tabela_ = tab;
  tabela_->setObjectName("tv_reservas");
  tabela_->setAccessibleName("Minhas reservas");
  tabela_->definir_texto_vazio(SEM_RESERVAS);
  lr->addWidget(quadro, 1);
  auto* botoes = new QWidget(res.corpo);
  auto* lb = linha(botoes, 8);
  bt_iniciar_ = new Botao(
      botoes, "✈  Iniciar voo", [this] { controle_.iniciar(); }, "principal");
  bt_briefing_ = new Botao(
      botoes, "Briefing", [this] { emit briefing_pedido(); }, "secundario");
  bt_cancelar_ = new Botao(
      botoes, "Cancelar reserva", [this] { cancelar_reserva(); }, "secundario");
  // Redraws nothing by itself: the new data reaches the page through the session's signals
  // connected below.
  bt_atualizar_ = new Botao(
      botoes, "Atualizar", [this] { sessao_.conectar(); }, "claro");
  bt_iniciar_->setObjectName("bt_iniciar");
  bt_iniciar_->atalho('I');
  bt_briefing_->setObjectName("bt_briefing");
  bt_briefing_->atalho('B');
  bt_cancelar_->setObjectName("bt_cancelar_reserva");
  bt_cancelar_->atalho('C');
  bt_atualizar_->setObjectName("bt_atualizar");
  bt_atualizar_->atalho('Z');
  bt_atualizar_->tecla(Qt::Key_F5);
  lb->addWidget(bt_iniciar_);
  lb->addWidget(bt_briefing_);
  lb->addWidget(bt_cancelar_);
  lb->addStretch(1);
  lb->addWidget(bt_atualizar_);
  lr->addWidget(botoes);
  lay->addWidget(res.fora, 1);

  // The handlers use the labels, the table and the buttons created above, so the connections come
  // after the layout.
  connect(tabela_, &QTreeWidget::itemSelectionChanged, this, [this] { _mostrar_proximo(); });
  // The signal may come while the session has no profile; the career card then keeps what it last
  // showed.
  connect(&sessao, &Sessao::perfil_mudou, this, [this] {
    if (sessao_.perfil()) mostrar_carreira(*sessao_.perfil());
  });
  connect(&sessao, &Sessao::reservas_mudaram, this, &PaginaInicio::preencher);
  // "Atualizar" waits for every profile call under way.
  connect(&sessao, &Sessao::carregando_perfil, this,
          [this](bool sim) { bt_atualizar_->habilitar(!sim); });
  controle_.ao_mudar([this](const voo::CicloVoo&) { _habilitar_cancelar(); });
  // Built with the main screen, which a profile may be the first to ask for.
  if (sessao_.perfil()) {
    mostrar_carreira(*sessao_.perfil());
    preencher();
  }
}

// The hours in the texts come from the profile's raw JSON, while the bar and the choice of branch
// use the parsed fields.
void PaginaInicio::mostrar_carreira(const site::Perfil& d) {
  patente_->setText(q(d.patente));
  const Json& b = d.bruto;
  // Missing or non-numeric hours become 0, so the conversions to double below always get a number.
  const Json horas = b.contains("horas") && b["horas"].is_number() ? b["horas"] : Json(0);
  if (d.proxima_patente) {
    // Read without a check for the key: a parsed next rank is taken to mean that the raw object
    // carries it too.
    const Json& pp = b["proxima_patente"];
    const Json precisa = pp.contains("horas") ? pp["horas"] : Json(d.proxima_patente->horas);
    const double n = d.proxima_patente->horas;
    progresso_->setText(q(horas_hm(horas.get<double>()) + " de " +
                          horas_hm(precisa.is_number() ? precisa.get<double>() : n) + " para " +
                          d.proxima_patente->nome));
    // A rank that asks for zero hours fills the bar instead of dividing by zero. With 30 hours
    // flown of 120 the bar stands at 0.25.
    barra_->valor(n == 0 ? 1.0 : d.horas / n);
  } else {
    progresso_->setText("Patente máxima (ou definida pela administração)");
    barra_->valor(1.0);
  }
  horas_->setText(q(horas_hm(horas.get<double>())));
  // Yields a value either way, kept alive by the const reference; a missing count becomes null and
  // shows as a dash.
  const Json& va = b.contains("voos_aprovados") ? b["voos_aprovados"] : Json();
  voos_->setText(va.is_null() ? QStringLiteral("—") : q(texto_enviado(va)));
}

// Rebuilds the whole table, after which the earliest departure is selected, wherever its row
// stands. A row the user had selected before gives way to it.
void PaginaInicio::preencher() {
  tabela_->limpar();
  int i = 0;
  for (const auto& r : sessao_.reservas()) {
    const auto t = textos_reserva(r);
    // Rows count from 0 and the odd ones get the "par" tag: the second, the fourth and so on.
    tabela_->adicionar(q(site::texto_id(r.id)),
                       {q(t.voo), q(t.data), q(t.partida), q(t.trecho), q(t.aviao), q(t.tempo)},
                       i % 2 == 1 ? QStringList{"par"} : QStringList{});
    ++i;
  }
  if (const auto r = _proxima()) tabela_->selecionar(q(site::texto_id(r->id)));
  // Called directly as well as by the selection signal, because an empty list selects nothing and
  // the card must still go back to its empty text.
  _mostrar_proximo();
}

// Looks the selected row's id up in the session's current list. Gives nothing without a selection,
// and nothing when the list no longer holds that id.
std::optional<site::Reserva> PaginaInicio::_reserva_sel() const {
  const auto id = tabela_->selecionado();
  if (!id) return std::nullopt;
  for (const auto& r : sessao_.reservas())
    if (q(site::texto_id(r.id)) == *id) return r;
  return std::nullopt;
}

std::optional<site::Reserva> PaginaInicio::_proxima() const {
  // The earliest departure; the site's order among equal ones.
  const site::Reserva* r = nullptr;
  // Keys are compared as text, which follows time only while the fields are written year first and
  // in fixed widths. Without a UTC departure, the flight date and the local time joined by a blank
  // stand in for it.
  const auto chave = [](const site::Reserva& x) {
    return x.partida_utc.empty() ? x.data_voo + " " + x.partida_local : x.partida_utc;
  };
  // The strict comparison keeps the first of two equal departures.
  for (const auto& x : sessao_.reservas())
    if (!r || chave(x) < chave(*r)) r = &x;
  return r ? std::optional<site::Reserva>(*r) : std::nullopt;
}

// Remembers the answer, so that a later change of selection can combine it with the new row
// without asking again.
void PaginaInicio::permitir_iniciar(bool sim) {
  pode_iniciar_ = sim;
  bt_iniciar_->habilitar(sim && _reserva_sel().has_value());
}

// Runs on each selection change and after each refill. The card always describes the earliest
// departure, not the selected row; a different selected row gets a line of its own.
void PaginaInicio::_mostrar_proximo() {
  bt_iniciar_->habilitar(pode_iniciar_ && _reserva_sel().has_value());
  const std::optional<site::Reserva> r = _proxima();
  if (!r) {
    proximo_->setText(NENHUMA);
    detalhe_->setText("");
    selecionada_->clear();
    selecionada_->hide();
    return;
  }
  const auto t = textos_reserva(*r);
  proximo_->setText(q(t.titulo));
  detalhe_->setText(q(t.detalhe));
  const std::optional<site::Reserva> sel = _reserva_sel();
  // Compared by text id, as the table rows are. When the next flight itself is selected, the extra
  // line would only repeat the card, so it is hidden.
  if (sel && site::texto_id(sel->id) != site::texto_id(r->id)) {
    const auto s = textos_reserva(*sel);
    selecionada_->setText(
        q("Selecionado: " + s.voo + " · " + s.data + " · partida " + s.partida + " · " + s.trecho));
    selecionada_->show();
  } else {
    selecionada_->clear();
    selecionada_->hide();
  }
}

void PaginaInicio::cancelar_reserva() {
  // The method is public, so the button's state is checked here for callers that do not come
  // through a click.
  if (!bt_cancelar_->habilitado()) return;
  const auto r = _reserva_sel();
  if (!r) {
    dialogos_.informar(window(), "Escolha a reserva que quer cancelar.");
    return;
  }
  // The lifecycle asks, and asks about the flight again after its box.
  cancelando_ = true;
  // The button goes off before the controller is called, so it is already disabled while the
  // question is on screen.
  _habilitar_cancelar();
  // A false return means the request was not taken up, and the flag is reset here. Otherwise the
  // callback resets it at the end. A path that did neither would leave the button disabled.
  if (!controle_.cancelar_reserva(*r, [this] {
        cancelando_ = false;
        _habilitar_cancelar();
      })) {
    cancelando_ = false;
    _habilitar_cancelar();
  }
}

// Works the state out from both conditions each time, so callers change cancelando_ first and call
// this afterwards.
void PaginaInicio::_habilitar_cancelar() {
  // A flight starting or flying holds its reservation.
  bt_cancelar_->habilitar(!cancelando_ && !controle_.ciclo().ocupado());
}

}  // namespace darevuze::ui
