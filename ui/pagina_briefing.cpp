/*
 * Shows one reservation's leg, SimBrief plan, fuel and weather. Free functions turn a briefing or
 * a weather report into strings, and the page copies these into its widgets. A choice goes through
 * carregar_briefing to _pedir; the reply is stored in the session, whose briefing_mudou signal
 * fills the page, and the weather is fetched afterwards. em_curso_ and pendente_ keep briefing
 * requests one at a time, while geracao_metar_ makes late weather replies harmless. The two flows
 * are independent, so weather may still be loading when another briefing arrives.
 */
#include "ui/pagina_briefing.h"

#include <QGridLayout>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/texto.h"
#include "site/enderecos.h"
#include "site/metar.h"
#include "tracker/rastreador.h"
#include "ui/abrir_simbrief.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

const QString ESCOLHA = QStringLiteral("Escolha uma reserva.");
const QString BUSCANDO_PLANO = QStringLiteral("Buscando o plano no SimBrief…");
constexpr const char* AMBAR = COR_AMBAR;
constexpr const char* FUNDO_TEXTO = "#FBF8F4";

bool vazio(const std::optional<std::string>& s) {
  return !s || s->empty();
}

// The text, or "—" when absent or empty.
std::string traco_se_vazio(const std::optional<std::string>& s) {
  return vazio(s) ? TRACO : *s;
}

// "ci" as the site sent it; 0, "" and false count as missing.
std::string texto_ci(const std::optional<Json>& ci) {
  if (!ci) return TRACO;
  const Json& v = *ci;
  // The value is raw JSON, so its type is tested before it is read. Only a numeric zero is
  // missing: the string "0" is not empty and is shown as sent.
  if ((v.is_string() && v.get_ref<const std::string&>().empty()) ||
      (v.is_number() && v.get<double>() == 0) || (v.is_boolean() && !v.get<bool>()))
    return TRACO;
  return texto_enviado(v);
}

// Feet to hundreds of feet, padded to three digits: 35000 gives "FL350" and 8000 gives "FL080".
std::string nivel_de_voo(double pes) {
  char b[32];
  std::snprintf(b, sizeof b, "FL%03lld", rastreio::arredondar(pes / 100.0));
  return b;
}

// Seconds to whole minutes, rounded down.
std::string tempo_em_rota(long long s) {
  long long m = s / 60;
  // Integer division truncates toward zero, so negatives need one more step down: -90 s gives -1
  // with remainder -30, which becomes -2.
  if (s % 60 < 0) --m;
  return hm(static_cast<double>(m));
}

// Numbers lose their decimals; any other JSON type is shown as the service sent it.
std::string arredondado(const Json& v) {
  return v.is_number() ? std::to_string(rastreio::arredondar(v.get<double>())) : texto_enviado(v);
}

// Gives nullptr alike for a non-object, a missing key and a JSON null, so callers have one test to
// make. The pointer refers into `j` and must not outlive it.
const Json* campo_presente(const Json& j, const char* chave) {
  if (!j.is_object()) return nullptr;
  const auto it = j.find(chave);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

// A line that wraps at `largura` pixels and keeps to the left, its height
// following its text.
QLabel* quebrando(QLabel* r, QVBoxLayout* lay, int largura) {
  r->setWordWrap(true);
  r->setMaximumWidth(largura);
  r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* faixa = new QHBoxLayout;
  faixa->setContentsMargins(0, 0, 0, 0);
  // The label takes the width up to its maximum, and the stretch after it absorbs what is left,
  // which keeps the text at the left edge.
  faixa->addWidget(r, 1);
  faixa->addStretch(0);
  lay->addLayout(faixa);
  return r;
}

// The weather view asks for ten lines, and room for a raw report on two; in a
// small window it makes do with five, and three for the report.
class TextoMetar : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  // The hint never falls below the minimum size set on the widget later, so the two cannot
  // contradict each other when the layout shrinks the view.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return {std::max(fm.horizontalAdvance(QString(34, 'M')) + 16, minimumWidth()),
            std::max(fm.lineSpacing() * 10 + 12, minimumHeight())};
  }
};

// Gives both text views the same read-only look. `linhas` sets only the minimum height; the result
// is the same widget, returned so that it can be added to a layout in one call.
QWidget* texto_plano(QPlainTextEdit* txt, const QFont& fonte, int linhas) {
  txt->setReadOnly(true);
  txt->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  txt->setFont(fonte);
  txt->setFrameShape(QFrame::NoFrame);
  txt->document()->setDocumentMargin(0);
  txt->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 0; padding: 6px 8px; }")
          .arg(FUNDO_TEXTO, TEXTO));
  // The 12 pixels cover the style sheet's padding of 6 above and 6 below; the document margin is
  // zero and adds nothing.
  txt->setMinimumHeight(QFontMetrics(fonte).lineSpacing() * linhas + 12);
  return txt;
}

}  // namespace

// The leg counter appears only for trips of several legs, such as " (2/3)"; an absent leg number
// counts as 1. _atualizar_combo_brief finds the previous choice again by this text, so it should
// tell reservations apart.
std::string texto_combo(const site::Reserva& r) {
  std::string pernas;
  if (r.pernas > 1)
    pernas = " (" + std::to_string(r.perna.value_or(1)) + "/" + std::to_string(r.pernas) + ")";
  return r.numero + pernas + "  " + r.origem + " → " + r.destino + "  ·  " +
         data_completa(r.data_voo) + " " + hora_brasilia(r.partida_local);
}

// Without a plan it returns early, with the leg filled in, dashes for the figures and a notice
// saying why. With a plan, each figure replaces its dash only when there is something to show.
TextosBriefing textos_briefing(const site::Briefing& d) {
  const site::Reserva& r = d.reserva;
  std::map<std::string, std::string> nomes;
  // The airport's name is preferred, then its city. With neither, the entry is empty and aparar
  // removes the blank left after the code.
  for (const auto& a : d.aeroportos)
    nomes[a.icao] = !vazio(a.nome) ? *a.nome : !vazio(a.cidade) ? *a.cidade : std::string();
  auto nomeado = [&](const std::string& icao) {
    const auto it = nomes.find(icao);
    return aparar(icao + " " + (it == nomes.end() ? std::string() : it->second));
  };

  TextosBriefing t;
  t.voo = r.numero + "   " + nomeado(r.origem) + "  →  " + nomeado(r.destino);
  // Each time with its zone; the aircraft as every page names it.
  const auto hora = [](const std::string& brt, const std::string& utc) {
    // When no UTC time comes out, the parentheses are dropped and only the Brasília time remains.
    const std::string z = hora_z(hora_utc(utc));
    return hora_brasilia(brt) + (z.empty() ? "" : " (" + z + ")");
  };
  const std::string aviao = nome_aviao(r.modelo, r.icao_tipo);
  t.detalhe = data_completa(r.data_voo) + " · partida " + hora(r.partida_local, r.partida_utc) +
              " · chegada " + hora(r.chegada_local, r.chegada_utc.value_or("")) + " · " +
              (aviao.empty() ? r.matricula : r.matricula + " " + aviao) + " · " +
              hm(static_cast<double>(r.duracao_min)) + " de bloco · " + milhar(r.distancia_nm) +
              " nm";

  // Dashes go in first, so the code below needs no else branch for a missing figure.
  t.valores.fill(TRACO);
  t.combustivel.fill(TRACO);
  if (!d.ofp) {
    t.aviso = !vazio(d.ofp_erro) ? *d.ofp_erro : "Sem plano do SimBrief.";
    if (vazio(d.simbrief_usuario)) t.aviso += "  Informe seu usuário do SimBrief em Configurações.";
    return t;
  }

  const site::PlanoVoo& o = *d.ofp;
  // A plan for another leg is still shown in full; the notice is the only sign that it does not
  // match.
  if (!d.ofp_confere)
    t.aviso = "Atenção: o último plano do SimBrief não é deste trecho. Gere o plano desta reserva.";
  // Indexes follow VALORES_PLANO. A zero level, time, distance or ZFW counts as missing, while
  // zero passengers is a real figure and is shown.
  if (o.nivel && *o.nivel != 0) t.valores[0] = nivel_de_voo(*o.nivel);
  t.valores[1] = texto_ci(o.ci);
  t.valores[2] = traco_se_vazio(o.pista_saida) + " / " + traco_se_vazio(o.pista_chegada);
  t.valores[3] = traco_se_vazio(o.alternado);
  if (o.tempo_rota_s && *o.tempo_rota_s != 0) t.valores[4] = tempo_em_rota(*o.tempo_rota_s);
  if (o.dist_rota && *o.dist_rota != 0) t.valores[5] = milhar(o.dist_rota) + " nm";
  if (o.pesos.pax) t.valores[6] = milhar(o.pesos.pax);
  if (o.pesos.zfw && *o.pesos.zfw != 0)
    t.valores[7] = milhar(o.pesos.zfw) + " / " + milhar(o.pesos.tow);

  const std::string unidade = o.em_kg() ? "kg" : "lb";
  const site::Combustivel& c = o.combustivel;
  // This order must match LINHAS_COMBUSTIVEL, because values and captions are paired by index
  // alone: swapping two entries would show a figure under the wrong caption. Zero is kept here,
  // unlike in the plan's figures.
  const std::array<std::optional<double>, 8> comb = {
      c.taxi, c.viagem, c.contingencia, c.alternado, c.reserva, c.extra, c.rampa, c.pouso};
  for (std::size_t i = 0; i < comb.size(); ++i)
    if (comb[i]) t.combustivel[i] = milhar(comb[i]) + " " + unidade;

  // The plan's own airports come first; the reservation's fill in when the plan lacks them.
  t.rota =
      o.origem.value_or(r.origem) + " " + o.rota.value_or("") + " " + o.destino.value_or(r.destino);
  return t;
}

// The order carries meaning: pedacos_metar names each code's role by its position in this list.
std::vector<std::string> codigos_metar(const site::Briefing& d) {
  std::vector<std::string> c = {d.reserva.origem, d.reserva.destino};
  if (d.ofp && !vazio(d.ofp->alternado)) c.push_back(*d.ofp->alternado);
  return c;
}

// Each part is added only when its field is present, and the separator goes between parts, so a
// report with none of these fields gives an empty string.
std::string resumo_metar(const Json& relatorio) {
  std::vector<std::string> partes;
  const Json* wdir = campo_presente(relatorio, "wdir");
  const Json* wspd = campo_presente(relatorio, "wspd");
  // Wind needs both direction and speed; one without the other is left out.
  if (wdir && wspd) {
    // An integer direction is padded, so 90 and 12 give "vento 090°/12 kt". A direction sent as
    // text, such as "VRB", is written as it came, without the degree sign.
    if (wdir->is_number_integer()) {
      char b[32];
      std::snprintf(b, sizeof b, "%03lld", wdir->get<long long>());
      partes.push_back(std::string("vento ") + b + "°/" + texto_enviado(*wspd) + " kt");
    } else {
      partes.push_back("vento " + texto_enviado(*wdir) + " " + texto_enviado(*wspd) + " kt");
    }
  }
  if (const Json* v = campo_presente(relatorio, "visib"))
    // Statute miles, as sent; the unit never wraps away from its figure.
    partes.push_back("visib. " + texto_enviado(*v) + "\u00A0mi");
  if (const Json* v = campo_presente(relatorio, "temp")) partes.push_back(arredondado(*v) + "°C");
  if (const Json* v = campo_presente(relatorio, "altim"))
    partes.push_back("QNH " + arredondado(*v));
  // An empty category is skipped, as it would leave a separator with nothing after it.
  if (const Json* v = campo_presente(relatorio, "fltCat");
      v && !(v->is_string() && v->get_ref<const std::string&>().empty()))
    partes.push_back(texto_enviado(*v));
  std::string r;
  for (const auto& p : partes) r += (r.empty() ? "" : " · ") + p;
  return r;
}

std::vector<PedacoMetar> pedacos_metar(const std::vector<std::string>& codigos,
                                       const std::map<std::string, Json>& relatorios) {
  static constexpr const char* PAPEIS[] = {"Origem", "Destino", "Alternado"};
  std::vector<PedacoMetar> p;
  // The limit of 3 protects PAPEIS, which has three entries; further codes are ignored.
  for (std::size_t i = 0; i < codigos.size() && i < 3; ++i) {
    const std::string& codigo = codigos[i];
    p.push_back({std::string(PAPEIS[i]) + " · " + codigo + "\n", "titulo"});
    const auto it = relatorios.find(codigo);
    // A code without a report still keeps its title, so the reader sees which airport has no
    // weather.
    if (it == relatorios.end()) {
      p.push_back({"sem METAR agora\n\n", "suave"});
      continue;
    }
    p.push_back({resumo_metar(it->second) + "\n", "suave"});
    // The raw report carries an empty tag, which _escrever_metar takes as its cue for the
    // fixed-width font. When it is absent, only the blank lines are added.
    const Json* bruto = campo_presente(it->second, "rawOb");
    p.push_back({(bruto ? texto_enviado(*bruto) : std::string()) + "\n\n", ""});
  }
  return p;
}

// The session and the dialogs are kept by reference and must outlive the page. The widgets belong
// to their Qt parents, so the raw pointers kept here are never deleted by hand.
PaginaBriefing::PaginaBriefing(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos,
                               Registrar log, QWidget* pai)
    : QFrame(pai),
      sessao_(sessao),
      tarefas_(std::move(tarefas)),
      dialogos_(dialogos),
      log_(std::move(log)) {
  setObjectName("pagina_briefing");
  auto* lay = coluna(this, 10);

  // Reservation chooser and the two buttons, on the page background.
  auto* topo = new QWidget(this);
  auto* lt = linha(topo);
  lt->addWidget(rotulo(topo, "Reserva", fonte_f(9), SUAVE));
  cb_brief_ = new QComboBox(topo);
  cb_brief_->setObjectName("cb_brief");
  cb_brief_->setAccessibleName("Reserva");
  // The width follows the minimum length set below and not the longest item, so a long reservation
  // text cannot widen the whole page.
  cb_brief_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cb_brief_->setMinimumContentsLength(46);
  // Narrower than that in a small window.
  cb_brief_->setMinimumWidth(QFontMetrics(cb_brief_->font()).averageCharWidth() * 24 + 30);
  lt->addSpacing(8);
  lt->addWidget(cb_brief_);
  lt->addSpacing(8);
  bt_atualizar_ = new Botao(
      topo, "Atualizar", [this] { carregar_briefing(_reserva_do_combo()); }, "secundario");
  bt_atualizar_->setObjectName("bt_atualizar_briefing");
  bt_atualizar_->atalho('Z');
  bt_atualizar_->tecla(Qt::Key_F5);
  lt->addWidget(bt_atualizar_);
  lt->addStretch(1);
  bt_simbrief_ = new Botao(
      topo, "Gerar plano no SimBrief ↗",
      [this] {
        // The briefing held by the session wins over the combo box: while another reservation is
        // still loading, the button acts on the one already loaded.
        abrir_simbrief(
            window(), dialogos_, log_,
            sessao_.briefing() ? std::optional(sessao_.briefing()->reserva) : _reserva_do_combo());
      },
      "claro");
  bt_simbrief_->setObjectName("bt_simbrief");
  bt_simbrief_->atalho('G');
  lt->addWidget(bt_simbrief_);
  lay->addWidget(topo);

  // The leg, the plan, the fuel and the weather scroll in a small window.
  auto* colunas = new QWidget(this);
  auto* lc = linha(colunas, 8);
  lay->addWidget(rolagem(this, colunas), 1);

  // Left: the leg and the plan.
  auto* esquerda = new QWidget(colunas);
  auto* le = coluna(esquerda, 10);
  lc->addWidget(esquerda, 1);

  auto voo = cartao(esquerda, "Voo");
  auto* lv = coluna(voo.corpo);
  lbl_b_voo_ = rotulo(voo.corpo, ESCOLHA, fonte_f(15, true), TEXTO);
  lbl_b_voo_->setObjectName("lbl_b_voo");
  lbl_b_det_ = rotulo(voo.corpo, "", fonte_f(10), SUAVE);
  lbl_b_det_->setObjectName("lbl_b_det");
  // Long airport names wrap instead of pushing the columns apart.
  lbl_b_voo_->setWordWrap(true);
  lbl_b_voo_->setMinimumWidth(1);
  // With the width hint ignored and a minimum of 1 pixel, the column decides the width and the
  // text wraps to fit it.
  lbl_b_voo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbl_b_voo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lv->addWidget(lbl_b_voo_);
  lv->addSpacing(4);
  quebrando(lbl_b_det_, lv, 560);
  le->addWidget(voo.fora);

  auto plano = cartao(esquerda, "Plano do SimBrief");
  auto* lp = coluna(plano.corpo);
  lbl_b_aviso_ = rotulo(plano.corpo, "", fonte_f(9), AMBAR);
  lbl_b_aviso_->setObjectName("lbl_b_aviso");
  quebrando(lbl_b_aviso_, lp, 560);
  auto* grade = new QWidget(plano.corpo);
  auto* lg = new QGridLayout(grade);
  lg->setContentsMargins(0, 0, 0, 0);
  lg->setSpacing(0);
  for (std::size_t i = 0; i < VALORES_PLANO.size(); ++i) {
    auto* celula = new QWidget(grade);
    auto* lcel = coluna(celula, 0, {0, 4, 18, 4});
    lcel->addWidget(rotulo(celula, q(std::string(VALORES_PLANO[i].second)), fonte_f(9), SUAVE));
    b_vals_[i] = rotulo(celula, TRACO, fonte_f(12, true), TEXTO);
    b_vals_[i]->setObjectName(q("b_val_" + std::string(VALORES_PLANO[i].first)));
    lcel->addWidget(b_vals_[i]);
    // Four values to a row: index 5 lands in row 1, column 1.
    lg->addWidget(celula, static_cast<int>(i / 4), static_cast<int>(i % 4),
                  Qt::AlignLeft | Qt::AlignTop);
  }
  // Column 4 holds no cell; it takes the spare width so that the four real columns stay together
  // at the left.
  lg->setColumnStretch(4, 1);
  lp->addWidget(grade);
  lp->addSpacing(6);
  lp->addWidget(rotulo(plano.corpo, "Rota", fonte_f(9), SUAVE));
  lp->addSpacing(2);
  txt_rota_ = new QPlainTextEdit(plano.corpo);
  lp->addWidget(texto_plano(txt_rota_, fonte_consolas(10), 3));
  txt_rota_->setObjectName("txt_rota");
  // Equal minimum and maximum fix the height at three lines; a longer route scrolls inside the
  // box.
  txt_rota_->setMaximumHeight(txt_rota_->minimumHeight());
  lp->addStretch(1);
  le->addWidget(plano.fora, 1);

  // Right: planned fuel and the weather.
  auto* direita = new QWidget(colunas);
  auto* ld = coluna(direita, 10);
  lc->addWidget(direita, 0);

  auto comb = cartao(direita, "Combustível (plano)");
  auto* lcomb = new QGridLayout(comb.corpo);
  lcomb->setContentsMargins(0, 0, 0, 0);
  lcomb->setHorizontalSpacing(18);
  lcomb->setVerticalSpacing(3);
  for (std::size_t i = 0; i < LINHAS_COMBUSTIVEL.size(); ++i) {
    // The ramp total is set in bold and in the main text colour to stand out from the other rows.
    const bool rampa = LINHAS_COMBUSTIVEL[i].first == "rampa";
    auto* legenda = rotulo(comb.corpo, q(std::string(LINHAS_COMBUSTIVEL[i].second)),
                           fonte_f(10, rampa), rampa ? TEXTO : SUAVE);
    b_comb_[i] = rotulo(comb.corpo, TRACO, fonte_consolas(11, rampa), TEXTO);
    b_comb_[i]->setObjectName(q("b_comb_" + std::string(LINHAS_COMBUSTIVEL[i].first)));
    b_comb_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lcomb->addWidget(legenda, static_cast<int>(i), 0, Qt::AlignLeft | Qt::AlignVCenter);
    lcomb->addWidget(b_comb_[i], static_cast<int>(i), 1, Qt::AlignRight | Qt::AlignVCenter);
  }
  ld->addWidget(comb.fora);

  auto tempo = cartao(direita, "Tempo agora (METAR)");
  auto* lm = coluna(tempo.corpo);
  // Above the reports, so that a short window that scrolls the column never cuts it.
  bt_metar_ = new Botao(
      tempo.corpo, "Atualizar METAR", [this] { carregar_metar(); }, "secundario");
  bt_metar_->setObjectName("bt_metar");
  bt_metar_->atalho('M');
  lm->addWidget(bt_metar_, 0, Qt::AlignLeft);
  lm->addSpacing(8);
  txt_metar_ = new TextoMetar(tempo.corpo);
  // texto_plano sets a wrap mode that may break inside a word, so it has to run before the mode is
  // changed below.
  lm->addWidget(texto_plano(txt_metar_, fonte_consolas(9), 5), 1);
  // Whole groups only: a report is broken at its blanks, never inside a group.
  txt_metar_->setWordWrapMode(QTextOption::WordWrap);
  txt_metar_->setObjectName("txt_metar");
  txt_metar_->setMinimumWidth(QFontMetrics(fonte_consolas(9)).horizontalAdvance(QString(26, 'M')) +
                              16);
  ld->addWidget(tempo.fora, 1);

  // activated fires for the user's choice only, not for setCurrentIndex. Rebuilding the list or
  // selecting a row from code therefore starts no request.
  connect(cb_brief_, &QComboBox::activated, this,
          [this](int) { carregar_briefing(_reserva_do_combo()); });
  connect(&sessao, &Sessao::reservas_mudaram, this, &PaginaBriefing::_atualizar_combo_brief);
  // The page redraws from the session and not from the reply, so a briefing set elsewhere appears
  // here too.
  connect(&sessao, &Sessao::briefing_mudou, this, [this] {
    if (sessao_.briefing()) _preencher(*sessao_.briefing());
  });
  // Built when first shown: the reservations and a briefing may be here already.
  _atualizar_combo_brief();
  if (sessao_.briefing()) _preencher(*sessao_.briefing());
}

// Finds the label by its key in VALORES_PLANO; an unknown key gives nullptr, which the caller must
// check.
QLabel* PaginaBriefing::b_vals(std::string_view chave) const {
  for (std::size_t i = 0; i < VALORES_PLANO.size(); ++i)
    if (VALORES_PLANO[i].first == chave) return b_vals_[i];
  return nullptr;
}

// Same lookup over the fuel rows, with nullptr for an unknown key.
QLabel* PaginaBriefing::b_comb(std::string_view chave) const {
  for (std::size_t i = 0; i < LINHAS_COMBUSTIVEL.size(); ++i)
    if (LINHAS_COMBUSTIVEL[i].first == chave) return b_comb_[i];
  return nullptr;
}

// Keeps the user's choice by its text, because positions shift when reservations come or go: if
// the first of three is removed, the one chosen at index 2 is found again at index 1.
void PaginaBriefing::_atualizar_combo_brief() {
  const QString antes = cb_brief_->currentText();
  QStringList itens;
  for (const auto& r : sessao_.reservas()) itens << q(texto_combo(r));
  cb_brief_->clear();
  cb_brief_->addItems(itens);
  const int i = itens.indexOf(antes);
  // A choice that vanished falls back to the first row, and an empty list to no selection.
  cb_brief_->setCurrentIndex(i >= 0 ? i : itens.isEmpty() ? -1 : 0);
  _mostrar_escolhida();
}

void PaginaBriefing::_mostrar_escolhida() {
  // A reservation is chosen: the card names it, even before its briefing came.
  const auto r = _reserva_do_combo();
  if (!r) return;
  const auto& b = sessao_.briefing();
  // The card already shows this reservation with airport names and times; writing the short form
  // would lose them. Ids are JSON values, so they are compared as text.
  if (b && site::texto_id(b->reserva.id) == site::texto_id(r->id)) return;
  lbl_b_voo_->setText(q(r->numero + "   " + r->origem + " → " + r->destino));
  lbl_b_det_->setText("");
}

// The row number is used directly as an index into the session's list, so the combo box must keep
// the same order. The range check covers a list that shrank before the combo box was rebuilt.
std::optional<site::Reserva> PaginaBriefing::_reserva_do_combo() const {
  const int i = cb_brief_->currentIndex();
  if (i < 0 || i >= static_cast<int>(sessao_.reservas().size())) return std::nullopt;
  return sessao_.reservas()[static_cast<std::size_t>(i)];
}

void PaginaBriefing::carregar_briefing(std::optional<site::Reserva> r) {
  // Without a site client nothing can be requested; the card still names the choice.
  if (!sessao_.site()) {
    _mostrar_escolhida();
    return;
  }
  const std::vector<site::Reserva>& reservas = sessao_.reservas();
  // The reservation comes from the argument, else from the combo box, else from the front of the
  // list. The page says there is none only when all three fail.
  if (!r) r = _reserva_do_combo();
  if (!r && !reservas.empty()) r = reservas.front();
  if (!r) {
    lbl_b_voo_->setText("Nenhuma reserva.");
    lbl_b_det_->setText("Reserve um voo para ver o briefing.");
    return;
  }
  // Moves the combo box to the requested reservation by comparing the raw records. With no match
  // the selection stays where it is.
  for (std::size_t i = 0; i < reservas.size(); ++i)
    if (reservas[i].bruto == r->bruto) {
      cb_brief_->setCurrentIndex(static_cast<int>(i));
      break;
    }
  _mostrar_escolhida();
  lbl_b_aviso_->setText(BUSCANDO_PLANO);
  // While A runs, asking for B and then C leaves only C waiting. Asking for A again empties the
  // wait, and A's own reply is shown.
  if (em_curso_) {
    // The running request already brings this one: nothing needs to wait.
    if (*em_curso_ == r->id)
      pendente_.reset();
    else
      pendente_ = std::move(r);
    return;
  }
  // A choice may still be waiting here, in the short gap after a failure and before the posted
  // retry runs. The new one replaces it.
  pendente_.reset();
  _pedir(*r);
}

// Callers must make sure that no request is running, because em_curso_ is overwritten here without
// a check.
void PaginaBriefing::_pedir(const site::Reserva& r) {
  em_curso_ = r.id;
  bt_atualizar_->habilitar(false);
  // The id is captured by value, so the call does not depend on `r`, which is often a local of the
  // caller.
  sessao_.chamar([id = r.id](const site::Site& s) { return site::briefing(s, id); },
                 [this](const site::Briefing& d) {
                   // Must come before any new _pedir, which sets em_curso_ again: clearing it
                   // afterwards would let a second request start beside the running one.
                   _fim_pedido();
                   if (pendente_ && sessao_.site()) {
                     // A later choice is waiting: this reply is no longer the one asked for.
                     const site::Reserva proxima = std::move(*pendente_);
                     // The value was moved to a local first because _pedir takes a reference, and
                     // this reset destroys the stored one.
                     pendente_.reset();
                     _pedir(proxima);
                     return;
                   }
                   // A choice still waiting here means the site client is gone, so it cannot be
                   // requested; the reply in hand is shown instead.
                   pendente_.reset();
                   _mostrar_briefing(d);
                 },
                 [this] {
                   _fim_pedido();
                   // After the shell has handled this failure (a 401 signs out first).
                   QTimer::singleShot(0, this, [this] {
                     // carregar_briefing may have started a request between the failure and this
                     // call. That request then decides what happens to the waiting choice.
                     if (em_curso_ || !pendente_) return;
                     const site::Reserva proxima = std::move(*pendente_);
                     pendente_.reset();
                     // After a sign-out there is no site client, and the waiting choice is simply
                     // dropped.
                     if (sessao_.site()) _pedir(proxima);
                   });
                 });
}

// Runs on success and on failure alike, so the refresh button cannot stay disabled after a request
// ends.
void PaginaBriefing::_fim_pedido() {
  em_curso_.reset();
  bt_atualizar_->habilitar(true);
}

void PaginaBriefing::_mostrar_briefing(const site::Briefing& d) {
  // The session must hold the briefing first, since carregar_metar takes its airport codes from
  // there.
  sessao_.definir_briefing(d);
  carregar_metar();
}

// Labels and texts are paired by index. Setting the notice also replaces the "Buscando o plano"
// message, even when the new one is empty.
void PaginaBriefing::_preencher(const site::Briefing& d) {
  const TextosBriefing t = textos_briefing(d);
  lbl_b_voo_->setText(q(t.voo));
  lbl_b_det_->setText(q(t.detalhe));
  lbl_b_aviso_->setText(q(t.aviso));
  for (std::size_t i = 0; i < b_vals_.size(); ++i) b_vals_[i]->setText(q(t.valores[i]));
  for (std::size_t i = 0; i < b_comb_.size(); ++i) b_comb_[i]->setText(q(t.combustivel[i]));
  txt_rota_->clear();
  txt_rota_->setPlainText(q(t.rota));
}

void PaginaBriefing::carregar_metar() {
  if (!sessao_.briefing()) return;
  // A copy, which both callbacks keep: the session's briefing may change before the reply arrives,
  // and the titles must match the codes that were requested.
  const std::vector<std::string> codigos = codigos_metar(*sessao_.briefing());
  _escrever_metar({{"Buscando o tempo atual…", "suave"}});
  // Each fetch takes a new number. If fetch 5 starts while 4 is running, the reply to 4 no longer
  // matches and is ignored.
  const unsigned geracao = ++geracao_metar_;
  bt_metar_->habilitar(false);
  // No key and no site client go to the weather service.
  tarefas_.em_thread(
      [codigos, base = site::METAR_URL()] { return site::metar(codigos, base); },
      [this, codigos, geracao](const std::map<std::string, Json>& relatorios) {
        // A stale reply returns before touching the button, which stays disabled until the latest
        // fetch ends.
        if (geracao != geracao_metar_) return;
        bt_metar_->habilitar(true);
        _mostrar_metar(codigos, relatorios);
      },
      [this, geracao] {
        // The same test on failure, so that an old error cannot overwrite newer weather.
        if (geracao != geracao_metar_) return;
        bt_metar_->habilitar(true);
        _escrever_metar({{"Não consegui buscar o METAR agora (sem internet?).", "suave"}});
      },
      true);
}

void PaginaBriefing::_mostrar_metar(const std::vector<std::string>& codigos,
                                    const std::map<std::string, Json>& relatorios) {
  _escrever_metar(pedacos_metar(codigos, relatorios));
}

// Replaces the whole view. A tag other than "titulo" or "suave" is treated as a raw report.
void PaginaBriefing::_escrever_metar(const std::vector<PedacoMetar>& pedacos) {
  txt_metar_->clear();
  // Inserting through a cursor on the document works even though the view is read-only for the
  // user.
  QTextCursor c(txt_metar_->document());
  c.movePosition(QTextCursor::End);
  for (const auto& p : pedacos) {
    QTextCharFormat f;
    if (p.marca == "titulo") {
      f.setFont(fonte_f(10, true));
      f.setForeground(QColor(VINHO));
    } else if (p.marca == "suave") {
      f.setFont(fonte_f(9));
      f.setForeground(QColor(SUAVE));
    } else {
      f.setFont(fonte_consolas(9));
      f.setForeground(QColor(TEXTO));
      // A report's group ("-RA", "-SHRA") never breaks after its sign: an
      // invisible word joiner holds the sign to what follows.
      QString t = q(p.texto);
      // The joiner becomes part of the document, so text read back from the view differs from the
      // report as sent wherever it has a hyphen.
      t.replace(QStringLiteral("-"), QStringLiteral("-\u2060"));
      c.insertText(t, f);
      continue;
    }
    // Titles and summaries go in unchanged; only raw reports get the joiner.
    c.insertText(q(p.texto), f);
  }
}

}  // namespace darevuze::ui
