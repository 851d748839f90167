#include "ui/kit/tabela.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

constexpr int PAPEL_TAGS = Qt::UserRole + 1;

class DelegadoLinha : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    s.setHeight(ALTURA_LINHA);
    return s;
  }
};

void aplicar_tag(QTreeWidgetItem* it, const QString& tag, int ncols) {
  QColor fundo, texto;
  if (tag == "par") fundo = QColor("#FBF8F4");
  else if (tag == "fechado") texto = QColor("#A39890");
  else if (tag == "separador") {
    fundo = QColor(ESCURO2);
    texto = QColor("white");
  } else if (tag == "aprovado") texto = QColor(VERDE);
  else if (tag == "pendente") texto = QColor("#A86400");
  else if (tag == "reprovado") texto = QColor(VERMELHO);
  for (int c = 0; c < ncols; ++c) {
    if (fundo.isValid()) it->setBackground(c, fundo);
    if (texto.isValid()) it->setForeground(c, texto);
  }
}

}  // namespace

Tabela::Tabela(QWidget* pai, std::vector<Coluna> cols, int altura)
    : QTreeWidget(pai), cols_(std::move(cols)), altura_(altura) {
  setColumnCount(static_cast<int>(cols_.size()));
  QStringList titulos;
  for (const auto& c : cols_) titulos << c.titulo;
  setHeaderLabels(titulos);
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i) {
    setColumnWidth(i, cols_[i].largura);
    headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
  }
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setHighlightSections(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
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

void Tabela::adicionar(const QString& id, const QStringList& celulas, const QStringList& tags) {
  auto* it = new QTreeWidgetItem(this);
  const int n = static_cast<int>(cols_.size());
  for (int c = 0; c < n && c < celulas.size(); ++c) {
    it->setText(c, celulas[c]);
    it->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  }
  it->setData(0, Qt::UserRole, id);
  it->setData(0, PAPEL_TAGS, tags);
  for (const auto& t : tags) aplicar_tag(it, t, n);
}

void Tabela::limpar() { clear(); }

void Tabela::selecionar(const QString& id) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    auto* it = topLevelItem(i);
    if (it->data(0, Qt::UserRole).toString() == id) {
      setCurrentItem(it);
      return;
    }
  }
}

std::optional<QString> Tabela::selecionado() const {
  const auto sel = selectedItems();
  if (sel.isEmpty()) return std::nullopt;
  return sel.first()->data(0, Qt::UserRole).toString();
}

QString Tabela::id(int linha) const { return topLevelItem(linha)->data(0, Qt::UserRole).toString(); }

int Tabela::indice(const QString& chave) const {
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
    if (cols_[i].chave == chave) return i;
  return -1;
}

QString Tabela::celula(int linha, const QString& chave) const {
  return topLevelItem(linha)->text(indice(chave));
}

QStringList Tabela::tags(int linha) const { return topLevelItem(linha)->data(0, PAPEL_TAGS).toStringList(); }

QSize Tabela::sizeHint() const {
  int w = 0;
  for (const auto& c : cols_) w += c.largura;
  return {w + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), minimumSizeHint().height()};
}

QSize Tabela::minimumSizeHint() const {
  const int h = header()->sizeHint().height() + altura_ * ALTURA_LINHA + 2 * frameWidth();
  return {100, h};
}

void Tabela::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  _esticar();
}

void Tabela::_esticar() {
  int total = 0;
  for (const auto& c : cols_) total += c.largura;
  const int livre = viewport()->width();
  if (total <= 0 || cols_.empty()) return;
  if (livre <= total) {
    for (int i = 0; i < static_cast<int>(cols_.size()); ++i) setColumnWidth(i, cols_[i].largura);
    return;
  }
  int usado = 0;
  for (int i = 0; i + 1 < static_cast<int>(cols_.size()); ++i) {
    const int w = cols_[i].largura * livre / total;
    setColumnWidth(i, w);
    usado += w;
  }
  setColumnWidth(static_cast<int>(cols_.size()) - 1, livre - usado);
}

std::pair<QFrame*, Tabela*> tabela(QWidget* pai, std::vector<Coluna> cols, int altura) {
  auto* f = new QFrame(pai);
  pintar_fundo(f, CARTAO);
  auto* l = coluna(f);
  auto* t = new Tabela(f, std::move(cols), altura);
  l->addWidget(t);
  return {f, t};
}

}  // namespace darevuze::ui
