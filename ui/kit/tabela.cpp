#include "ui/kit/tabela.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

// Qt::UserRole itself holds the row's id, so the tags and the empty-list mark take the roles after
// it.
constexpr int PAPEL_TAGS = Qt::UserRole + 1;
// On the first cell of the row of an empty list.
constexpr int PAPEL_VAZIO = Qt::UserRole + 2;

// Where a row drawn across the table starts: the empty list's sentence from
// the first column of data, a heading row's text where its own cell starts.
int inicio_da_faixa(const QTreeView* v, const QModelIndex& i, int coluna) {
  // The mark is stored on column 0 alone, whichever cell is being drawn.
  const bool vazio = i.siblingAtColumn(0).data(PAPEL_VAZIO).toBool();
  const int primeira = v->rootIsDecorated() ? 1 : 0;
  return v->header()->sectionViewportPosition(vazio ? primeira : coluna);
}

class DelegadoLinha : public QStyledItemDelegate {
 public:
  // The view is the delegate's parent and so deletes it; vista_ stays valid for the delegate's
  // life.
  explicit DelegadoLinha(QTreeView* vista) : QStyledItemDelegate(vista), vista_(vista) {}

  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    // `_altura` and the placing of the empty text reckon with this same height, so rows must not
    // follow the font.
    s.setHeight(ALTURA_LINHA);
    return s;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (!vista_->isFirstColumnSpanned(i.row(), i.parent())) {
      QStyledItemDelegate::paint(p, o, i);
      return;
    }
    // A heading row drawn across the table, its text starting where its own
    // cell starts, so that a text longer than that cell still reads whole.
    QStyleOptionViewItem fundo(o);
    initStyleOption(&fundo, i);
    // With its text cleared, the style draws just the background and the selection over the whole
    // row. The text follows below, at its own place.
    fundo.text.clear();
    QStyle* estilo = vista_->style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &fundo, p, vista_);
    const int ncols = i.model()->columnCount(i.parent());
    // The view paints a spanned row through its first column, so the other cells are searched
    // here. The first one with text is drawn and ends the loop; texts in later cells do not show.
    for (int c = 0; c < ncols; ++c) {
      const QModelIndex celula = i.siblingAtColumn(c);
      const QString texto = celula.data(Qt::DisplayRole).toString();
      if (texto.isEmpty()) continue;
      QStyleOptionViewItem op(o);
      initStyleOption(&op, celula);
      const int x = inicio_da_faixa(vista_, i, c);
      // QRect::right() is x + width - 1, hence the + 1: in a row from 0 to 299, a text starting at
      // x = 24 gets 276 pixels.
      op.rect = QRect(x, o.rect.y(), o.rect.right() - x + 1, o.rect.height());
      // The same inner margin the style gives a cell's text.
      const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista_) + 1;
      const QRect r = estilo->subElementRect(QStyle::SE_ItemViewItemText, &op, vista_)
                          .adjusted(margem, 0, -margem, 0);
      const bool sel = o.state & QStyle::State_Selected;
      const QVariant frente = celula.data(Qt::ForegroundRole);
      p->save();
      p->setFont(op.font);
      // Selection wins over the colour a tag gave the row; without either, the palette's text
      // colour holds.
      p->setPen(sel || !frente.isValid()
                    ? o.palette.color(sel ? QPalette::HighlightedText : QPalette::Text)
                    : frente.value<QBrush>().color());
      p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                  op.fontMetrics.elidedText(texto, Qt::ElideRight, r.width()));
      p->restore();
      break;
    }
  }

 private:
  QTreeView* vista_;
};

void aplicar_tag(QTreeWidgetItem* it, const QString& tag, int ncols) {
  QColor fundo, texto;
  if (tag == "par")
    fundo = QColor("#FBF8F4");
  else if (tag == "fechado")
    texto = QColor(TEXTO_FECHADO);
  else if (tag == "separador") {
    fundo = QColor(ESCURO2);
    texto = QColor("white");
  } else if (tag == "aprovado")
    texto = QColor(VERDE);
  else if (tag == "pendente")
    texto = QColor(COR_AMBAR);
  else if (tag == "reprovado")
    texto = QColor(VERMELHO);
  for (int c = 0; c < ncols; ++c) {
    if (fundo.isValid()) it->setBackground(c, fundo);
    if (texto.isValid()) it->setForeground(c, texto);
  }
}

}  // namespace

Tabela::Tabela(QWidget* pai, std::vector<Coluna> cols, int altura, int arvore)
    : QTreeWidget(pai),
      cols_(std::move(cols)),
      altura_(altura),
      arvore_(arvore),
      desloc_(arvore > 0 ? 1 : 0),
      conteudo_(cols_.size(), 0) {
  setColumnCount(static_cast<int>(cols_.size()) + desloc_);
  QStringList titulos;
  if (desloc_) titulos << QString();
  for (const auto& c : cols_) titulos << c.titulo;
  setHeaderLabels(titulos);
  for (int i = 0; i < columnCount(); ++i)
    headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
  if (desloc_) {
    // The style's minimum section would widen the tree column.
    header()->setMinimumSectionSize(std::min(header()->minimumSectionSize(), arvore_));
    setColumnWidth(0, arvore_);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
  }
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
    setColumnWidth(i + desloc_, cols_[i].largura);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setHighlightSections(false);
  // The tree column holds only the expand marks: one indent step is its width.
  setRootIsDecorated(desloc_ > 0);
  setItemsExpandable(desloc_ > 0);
  setIndentation(desloc_ ? arvore_ : indentation());
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new DelegadoLinha(this));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QPalette p = palette();
  p.setColor(QPalette::Highlight, QColor("#F9D9B8"));
  p.setColor(QPalette::HighlightedText, QColor(TEXTO));
  setPalette(p);
}

QTreeWidgetItem* Tabela::adicionar(const QString& id, const QStringList& celulas,
                                   const QStringList& tags, const QString& pai) {
  QTreeWidgetItem* acima = pai.isEmpty() ? nullptr : item(pai);
  // Filled before it joins the table, so that the view hears of it once.
  auto* it = new QTreeWidgetItem();
  const int n = static_cast<int>(cols_.size());
  // Cells are left-aligned and centred by the view's default.
  for (int c = 0; c < n && c < celulas.size(); ++c) it->setText(c + desloc_, celulas[c]);
  it->setData(0, Qt::UserRole, id);
  it->setData(0, PAPEL_TAGS, tags);
  for (const auto& t : tags) aplicar_tag(it, t, n + desloc_);
  if (acima)
    acima->addChild(it);
  else
    addTopLevelItem(it);
  if (tags.contains("separador")) it->setFirstColumnSpanned(true);
  if (acima) acima->setExpanded(true);
  // A heading row spans the table: its text does not size a column.
  bool cresceu = false;
  if (!tags.contains("separador"))
    for (int c = 0; c < n && c < celulas.size(); ++c) cresceu = _medir(c, celulas[c]) || cresceu;
  if (cresceu) _esticar();
  return it;
}

bool Tabela::_medir(int coluna, const QString& texto) {
  if (texto.isEmpty()) return false;
  // The cell's padding on both sides, as the tip of a cut cell counts it.
  const int w = fontMetrics().horizontalAdvance(texto) + 16;
  if (w <= conteudo_[static_cast<std::size_t>(coluna)]) return false;
  conteudo_[static_cast<std::size_t>(coluna)] = w;
  return true;
}

QTreeWidgetItem* Tabela::adicionar_vazio(const QString& id, const QString& chave,
                                         const QString& texto, const QStringList& tags) {
  QStringList celulas;
  for (const auto& c : cols_) celulas << (c.chave == chave ? texto : QString());
  // Drawn across the table: it sizes no column.
  QTreeWidgetItem* it = adicionar(id, QStringList(), tags);
  for (int c = 0; c < static_cast<int>(cols_.size()); ++c) it->setText(c + desloc_, celulas[c]);
  it->setData(0, PAPEL_VAZIO, true);
  it->setFirstColumnSpanned(true);
  // A sentence, not a row to act on: it never looks selected or current.
  it->setFlags(Qt::NoItemFlags);
  return it;
}

void Tabela::definir_texto_vazio(const QString& texto) {
  texto_vazio_ = texto;
  viewport()->update();
}

// A marked row takes precedence over the text of `definir_texto_vazio`. With ordinary rows alone,
// or with no rows and no text, the result is an empty rectangle.
QRect Tabela::faixa_vazia() const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = topLevelItem(i);
    if (!it->data(0, PAPEL_VAZIO).toBool()) continue;
    const QRect r = visualItemRect(it);
    const int x = header()->sectionViewportPosition(desloc_);
    return QRect(x, r.y(), r.right() - x + 1, r.height());
  }
  if (topLevelItemCount() > 0 || texto_vazio_.isEmpty()) return {};
  // Where the first row would be, and below it as far as the text needs.
  return QRect(0, 0, viewport()->width(), viewport()->height());
}

void Tabela::paintEvent(QPaintEvent* e) {
  QTreeWidget::paintEvent(e);
  if (topLevelItemCount() > 0 || texto_vazio_.isEmpty()) return;
  QPainter p(viewport());
  p.setPen(QColor(TEXTO_FECHADO));
  // The same inner margin a cell gives its text.
  const int margem = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1 + 1;
  // The first line where the first row's text would be.
  const int topo = (ALTURA_LINHA - fontMetrics().height()) / 2;
  const QRect r = faixa_vazia().adjusted(margem, topo, -margem, 0);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texto_vazio_);
}

void Tabela::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (!enter || (e->modifiers() & ~Qt::KeypadModifier)) return QTreeWidget::keyPressEvent(e);
  // Enter does what a double-click does, on the selected row.
  e->accept();
  const auto sel = selectedItems();
  if (!sel.isEmpty() && !e->isAutoRepeat()) emit itemDoubleClicked(sel.first(), currentColumn());
}

void Tabela::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  // Tabbing in puts the cursor on a row; the selection goes with it, so what
  // the keyboard points at is what the page's buttons act on.
  if (e->reason() == Qt::MouseFocusReason || !selectedItems().isEmpty()) return;
  QTreeWidgetItem* it = currentItem();
  if (!it) it = topLevelItemCount() ? topLevelItem(0) : nullptr;
  while (it && !(it->flags() & Qt::ItemIsSelectable)) it = itemBelow(it);
  if (it) setCurrentItem(it);
}

void Tabela::limpar() {
  clear();
  std::fill(conteudo_.begin(), conteudo_.end(), 0);
}

QTreeWidgetItem* Tabela::item(const QString& id) const {
  // Depth first, rows before their children.
  std::vector<QTreeWidgetItem*> pilha;
  // Pushed in reverse, so the first row is popped first. For rows A (holding A1 and A2) and B, the
  // order visited is A, A1, A2, B.
  for (int i = topLevelItemCount(); i-- > 0;) pilha.push_back(topLevelItem(i));
  while (!pilha.empty()) {
    QTreeWidgetItem* it = pilha.back();
    pilha.pop_back();
    if (it->data(0, Qt::UserRole).toString() == id) return it;
    for (int k = it->childCount(); k-- > 0;) pilha.push_back(it->child(k));
  }
  return nullptr;
}

// An id that matches no row leaves the selection as it is.
void Tabela::selecionar(const QString& id) {
  if (auto* it = item(id)) setCurrentItem(it);
}

std::optional<QString> Tabela::selecionado() const {
  const auto sel = selectedItems();
  if (sel.isEmpty()) return std::nullopt;
  return sel.first()->data(0, Qt::UserRole).toString();
}

// `linha` must lie between 0 and linhas() - 1, since the item is used without a null check.
QString Tabela::id(int linha) const {
  return topLevelItem(linha)->data(0, Qt::UserRole).toString();
}

// Gives the view's column, tree column included, or -1 for an unknown key.
int Tabela::indice(const QString& chave) const {
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
    if (cols_[i].chave == chave) return i + desloc_;
  return -1;
}

QString Tabela::celula(int linha, const QString& chave) const {
  return topLevelItem(linha)->text(indice(chave));
}

QStringList Tabela::tags(int linha) const {
  return topLevelItem(linha)->data(0, PAPEL_TAGS).toStringList();
}

QString Tabela::celula_de(const QString& id, const QString& chave) const {
  const auto* it = item(id);
  return it ? it->text(indice(chave)) : QString();
}

QStringList Tabela::tags_de(const QString& id) const {
  const auto* it = item(id);
  return it ? it->data(0, PAPEL_TAGS).toStringList() : QStringList();
}

// The preferred width is the sum of the nominal column widths, the tree column, the scroll bar and
// both frame edges.
QSize Tabela::sizeHint() const {
  int w = arvore_ * desloc_;
  for (const auto& c : cols_) w += c.largura;
  return {w + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), _altura(altura_)};
}

QSize Tabela::minimumSizeHint() const {
  // Fewer rows in a small window (a laptop at 125 or 150 %); the rest scroll.
  return {100, _altura(std::min(altura_, LINHAS_MINIMAS))};
}

// Eight rows, for instance, take 8 * 28 = 224 pixels besides the header and the frame.
int Tabela::_altura(int linhas) const {
  return header()->sizeHint().height() + linhas * ALTURA_LINHA + 2 * frameWidth();
}

void Tabela::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  _esticar();
}

bool Tabela::viewportEvent(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(e);
  const auto* dica = static_cast<QHelpEvent*>(e);
  const QModelIndex i = indexAt(dica->pos());
  const QString texto = i.data(Qt::DisplayRole).toString();
  const QFont fonte = i.data(Qt::FontRole).isValid() ? i.data(Qt::FontRole).value<QFont>() : font();
  // Room for the cell's own padding on both sides.
  if (i.isValid() && !texto.isEmpty() &&
      QFontMetrics(fonte).horizontalAdvance(texto) + 16 > visualRect(i).width()) {
    QToolTip::showText(dica->globalPos(), dica_plana(texto), viewport(), visualRect(i));
  } else {
    QToolTip::hideText();
    e->ignore();
  }
  return true;
}

namespace {

// Shares `livre` among columns in proportion to their weights, none below its
// minimum; empty when the minimums alone do not fit.
std::vector<int> repartir(const std::vector<int>& pesos, const std::vector<int>& minimos,
                          int livre) {
  const std::size_t n = pesos.size();
  long long soma = 0;
  for (int m : minimos) soma += m;
  if (soma > livre) return {};
  std::vector<int> w(n, 0);
  std::vector<bool> fixa(n, false);
  for (;;) {
    long long resto = livre, peso = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (fixa[i])
        resto -= w[i];
      else
        peso += std::max(0, pesos[i]);
    bool mudou = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixa[i]) continue;
      if (std::max(0, pesos[i]) * resto / std::max(1LL, peso) < minimos[i]) {
        w[i] = minimos[i];
        fixa[i] = true;
        mudou = true;
      }
    }
    if (mudou) continue;
    long long usado = 0;
    std::size_t ultima = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixa[i]) continue;
      w[i] = static_cast<int>(std::max(0, pesos[i]) * resto / std::max(1LL, peso));
      usado += w[i];
      ultima = i;
    }
    // The rounding's leftover to the last free column.
    if (ultima < n) w[ultima] += static_cast<int>(resto - usado);
    return w;
  }
}

}  // namespace

void Tabela::_esticar() {
  int total = 0;
  for (const auto& c : cols_) total += c.largura;
  const int livre = viewport()->width() - arvore_ * desloc_;
  if (total <= 0 || cols_.empty() || livre <= 0) return;
  // Narrower than the columns too, so that the last ones stay in view: there is
  // no horizontal scroll bar.
  constexpr int MINIMA = 20;
  const std::size_t n = cols_.size();
  std::vector<int> pesos(n), pesos_cortaveis(n), tudo(n), inteiras(n), minimas(n, MINIMA);
  for (std::size_t i = 0; i < n; ++i) {
    pesos[i] = cols_[i].largura;
    // Short of room, a whole column keeps just what it needs; the rest is shared.
    pesos_cortaveis[i] = cols_[i].inteira ? 0 : cols_[i].largura;
    const int titulo = header()->sectionSizeHint(static_cast<int>(i) + desloc_);
    tudo[i] = std::max({MINIMA, titulo, conteudo_[i]});
    inteiras[i] = cols_[i].inteira ? tudo[i] : std::max(MINIMA, titulo);
  }
  // Every cell whole where there is room; else headings and whole columns whole.
  std::vector<int> w = repartir(pesos, tudo, livre);
  if (w.empty()) w = repartir(pesos_cortaveis, inteiras, livre);
  if (w.empty()) w = repartir(pesos, minimas, livre);
  if (w.empty()) w = minimas;
  for (std::size_t i = 0; i < n; ++i) setColumnWidth(static_cast<int>(i) + desloc_, w[i]);
}

// The table is a child of the frame and the frame a child of `pai`, so deleting the frame deletes
// the table too.
std::pair<QFrame*, Tabela*> tabela(QWidget* pai, std::vector<Coluna> cols, int altura, int arvore) {
  auto* f = new QFrame(pai);
  pintar_fundo(f, CARTAO);
  auto* l = coluna(f);
  auto* t = new Tabela(f, std::move(cols), altura, arvore);
  l->addWidget(t);
  return {f, t};
}

}  // namespace darevuze::ui
