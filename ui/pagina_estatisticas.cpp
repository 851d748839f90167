/*
 * Turns one statistics reply from the site into ten figures, two bar charts and two tables. Pure
 * functions build the texts and bars from the reply, and the page copies them into widgets made
 * once in the constructor. TILES, the result of textos_tiles and tiles_ are tied together by
 * index, so a change of order in one has to be made in the others.
 */
#include "ui/pagina_estatisticas.h"

#include <QGridLayout>
#include <QVBoxLayout>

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

// Serves totals for which 0 means there is nothing to show, and also guards a division in
// textos_tiles.
bool nem_nulo_nem_zero(const std::optional<double>& v) {
  return v && *v != 0;
}

// Wraps a whole number of minutes as the optional that hm is given elsewhere for durations that
// may be missing.
std::optional<double> como_real(long long v) {
  return static_cast<double>(v);
}

// "2025-03" -> "mar/25"; a text without a month from 01 to 12 is shown as sent.
std::string rotulo_mes(const std::string& mes) {
  // The length is checked before the characters are read. Longer texts pass too: "2024-12-05" is
  // read as "2024-12".
  if (mes.size() >= 7 && mes[4] == '-') {
    const char a = mes[5], b = mes[6];
    if (a >= '0' && a <= '1' && b >= '0' && b <= '9') {
      // For "2024-12" this gives 1 * 10 + 2 = 12, so MESES[11] is joined with "/24". The digit
      // tests let 0 to 19 through; the range test below keeps the index inside MESES, and
      // "2024-13" comes back unchanged.
      const int m = (a - '0') * 10 + (b - '0');
      if (m >= 1 && m <= 12) return std::string(MESES[m - 1]) + "/" + mes.substr(2, 2);
    }
  }
  return mes;
}

// Returns the value label rather than the frame, since the value is what changes later. The
// constructor reaches the frame through parentWidget(), so the label must remain its direct child.
QLabel* novo_tile(QWidget* pai, const Tile& t) {
  auto* f = new QFrame(pai);
  f->setObjectName("tile");
  f->setAttribute(Qt::WA_StyledBackground, true);
  // The selector names the object because QLabel derives from QFrame: a plain QFrame rule would
  // draw the border around both labels as well.
  f->setStyleSheet(
      QStringLiteral("QFrame#tile { background: %1; border: 1px solid %2; }").arg(CARTAO, BORDA));
  auto* l = coluna(f, 2, {10, 8, 10, 8});
  auto* valor = rotulo(f, "—", fonte_f(16, true), VINHO);
  valor->setObjectName(QStringLiteral("tile_%1").arg(t.chave));
  auto* legenda = rotulo(f, QString::fromUtf8(t.legenda), fonte_f(9), SUAVE);
  l->addWidget(valor);
  l->addStretch(1);
  l->addWidget(legenda);
  return valor;
}

}  // namespace

std::array<std::string, 10> textos_tiles(const site::Estatisticas& s) {
  const site::Totais& t = s.totais;
  // Typed totals decide whether there is a figure; for several tiles the text itself comes from
  // the raw JSON, so the number reads as the site sent it.
  const Json& bruto = campo(s.bruto, "totais");
  std::string pontual = "—";
  // A missing or zero com_horario leaves the dash and avoids dividing by it. A missing pontuais
  // counts as 0 and gives a percentage of zero.
  if (nem_nulo_nem_zero(t.com_horario))
    // Multiplied first, so that 23 of 40 is exactly 57.5 and rounds to 58.
    pontual = milhar(t.pontuais.value_or(0) * 100.0 / *t.com_horario) + "%";
  // The order is that of TILES. voos and nota_media are tested for presence alone, so a 0 sent by
  // the site is shown, whereas a 0 landing rate becomes a dash.
  return {
      hm(t.minutos),
      t.voos ? texto_enviado(campo(bruto, "voos")) : "—",
      milhar(t.distancia) + " nm",
      milhar(t.combustivel) + " kg",
      t.nota_media ? texto_virgula(campo(bruto, "nota_media")) : "—",
      nem_nulo_nem_zero(t.pouso_medio) ? "-" + milhar(t.pouso_medio) + " fpm" : "—",
      nem_nulo_nem_zero(t.melhor_pouso) ? "-" + texto_enviado(campo(bruto, "melhor_pouso")) + " fpm"
                                        : "—",
      pontual,
      nem_nulo_nem_zero(t.mais_longo) ? hm(t.mais_longo) : "—",
      nem_nulo_nem_zero(t.notas_100) ? texto_enviado(campo(bruto, "notas_100")) : "0",
  };
}

std::vector<ItemBarra> itens_meses(const site::Estatisticas& s) {
  std::vector<ItemBarra> itens;
  itens.reserve(s.por_mes.size());
  for (const auto& m : s.por_mes)
    itens.push_back({rotulo_mes(m.mes), static_cast<double>(m.minutos), hm(como_real(m.minutos))});
  return itens;
}

std::vector<ItemBarra> itens_pousos(const site::Estatisticas& s) {
  std::vector<ItemBarra> itens;
  // Without approved flights the result is empty instead of six bars of height 0.
  if (!nem_nulo_nem_zero(s.totais.voos)) return itens;
  // f is both the site's band number and the index of its label. A band without landings keeps its
  // bar with "0", so the six positions do not shift.
  for (long long f = 0; f < static_cast<long long>(FAIXAS_POUSO.size()); ++f) {
    const long long n = s.pousos_na_faixa(f);
    itens.push_back(
        {FAIXAS_POUSO[static_cast<std::size_t>(f)], static_cast<double>(n), std::to_string(n)});
  }
  return itens;
}

PaginaEstatisticas::PaginaEstatisticas(const Sessao& sessao, QWidget* pai)
    : QFrame(pai), sessao_(sessao) {
  setObjectName("pagina_estat");
  // Figures, charts and tables scroll in a small window.
  auto* conteudo = new QWidget(this);
  coluna(this)->addWidget(rolagem(this, conteudo));
  auto* lay = coluna(conteudo, 8);

  auto* grade_tiles = new QWidget(this);
  auto* gt = new QGridLayout(grade_tiles);
  gt->setContentsMargins(3, 3, 3, 3);
  gt->setSpacing(6);
  for (std::size_t i = 0; i < TILES.size(); ++i) {
    tiles_[i] = novo_tile(grade_tiles, TILES[i]);
    const int n = static_cast<int>(i);
    // Five tiles to a row: index 7 goes to row 7 / 5 = 1, column 7 % 5 = 2.
    gt->addWidget(tiles_[i]->parentWidget(), n / 5, n % 5);
  }
  for (int c = 0; c < 5; ++c) gt->setColumnStretch(c, 1);
  lay->addWidget(grade_tiles);

  auto* grade = new QWidget(this);
  auto* g = new QGridLayout(grade);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(4);
  // Builds a chart card in row 0 of the grid; tabela_em below does the same for tables in row 1.
  // Both capture local variables by reference, so they must not be kept beyond the constructor.
  auto canvas = [&](const QString& titulo, const char* nome, int col) {
    auto c = cartao(grade, titulo);
    auto* l = coluna(c.corpo);
    auto* cv = new Grafico(c.corpo);
    cv->setObjectName(nome);
    l->addWidget(cv, 1);
    g->addWidget(c.fora, 0, col);
    return cv;
  };
  cv_meses_ = canvas("Horas por mês", "cv_meses", 0);
  cv_pousos_ = canvas("Razão de descida no pouso (fpm)", "cv_pousos", 1);
  auto tabela_em = [&](const QString& titulo, std::vector<Coluna> cols, const char* nome, int col) {
    auto c = cartao(grade, titulo);
    auto* l = coluna(c.corpo);
    auto [quadro, tab] = ui::tabela(c.corpo, std::move(cols), 4);
    tab->setObjectName(nome);
    tab->setAccessibleName(titulo);
    l->addWidget(quadro, 1);
    g->addWidget(c.fora, 1, col);
    return tab;
  };
  tv_tipos_ = tabela_em("Por aeronave",
                        {{"tipo", "Aeronave", 140}, {"voos", "Voos", 50}, {"horas", "Horas", 60}},
                        "tv_tipos", 0);
  tv_rotas_ =
      tabela_em("Rotas mais voadas", {{"rota", "Rota", 160}, {"voos", "Voos", 50}}, "tv_rotas", 1);
  for (int i = 0; i < 2; ++i) {
    g->setRowStretch(i, 1);
    g->setColumnStretch(i, 1);
  }
  lay->addWidget(grade, 1);
}

QLabel* PaginaEstatisticas::tile(const QString& chave) const {
  for (std::size_t i = 0; i < TILES.size(); ++i)
    if (chave == QString::fromUtf8(TILES[i].chave)) return tiles_[i];
  return nullptr;
}

void PaginaEstatisticas::carregar_estatisticas() {
  if (!sessao_.site()) return;
  // No failure function is given here, so the page's own code changes the widgets on a reply and
  // at no other time.
  sessao_.chamar([](const site::Site& s) { return site::estatisticas(s); },
                 [this](const site::Estatisticas& s) { _mostrar_estatisticas(s); });
}

void PaginaEstatisticas::_mostrar_estatisticas(const site::Estatisticas& s) {
  const auto textos = textos_tiles(s);
  for (std::size_t i = 0; i < TILES.size(); ++i) tiles_[i]->setText(q(textos[i]));

  _barras(cv_meses_, itens_meses(s), "Nenhum voo aprovado ainda.");
  _barras(cv_pousos_, itens_pousos(s), "Nenhum pouso registrado ainda.");

  // The old rows go first, because adicionar would otherwise put the new reply after the previous
  // one.
  tv_tipos_->limpar();
  for (const auto& t : s.por_tipo)
    tv_tipos_->adicionar(q(t.icao_tipo), {q(rotulo(TIPOS, t.icao_tipo)), QString::number(t.voos),
                                          q(hm(como_real(t.minutos)))});
  // A route from SBGR to SBRJ gets the row id "SBGR-SBRJ" and the text "SBGR → SBRJ", so the two
  // directions remain separate rows.
  tv_rotas_->limpar();
  for (const auto& r : s.rotas)
    tv_rotas_->adicionar(q(r.origem + "-" + r.destino),
                         {q(r.origem + " → " + r.destino), QString::number(r.voos)});
}

}  // namespace darevuze::ui
