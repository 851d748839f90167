#pragma once

#include <QFrame>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <optional>
#include <utility>
#include <vector>

namespace darevuze::ui {

struct Coluna {
  QString chave;
  QString titulo;
  int largura;
  // Its cells are never cut (a flight number with its leg): where the table
  // is too narrow for every cell, the other columns give up their room first.
  bool inteira = false;
};

inline constexpr int ALTURA_LINHA = 28;
// Rows a table keeps in view however small the window.
inline constexpr int LINHAS_MINIMAS = 4;

// Single-selection table with headings, rows identified by a text id and
// `altura` rows in view where the window has room (LINHAS_MINIMAS, or fewer if
// `altura` is, in a small one),
// coloured by the row tags "par", "fechado", "separador", "aprovado", "pendente",
// "reprovado". Columns share the table's width in proportion to their widths,
// each at least as wide as its heading and, where there is room, its cells.
// With `arvore` > 0 a tree column of that fixed width comes first, for the
// expand marks of rows that hold rows. Window thread only.
class Tabela : public QTreeWidget {
 public:
  Tabela(QWidget* pai, std::vector<Coluna> cols, int altura = 8, int arvore = 0);

  // Adds a row at the end, or under the row `pai` (shown expanded).
  QTreeWidgetItem* adicionar(const QString& id, const QStringList& celulas,
                             const QStringList& tags = {}, const QString& pai = {});
  // The one row of a list with nothing to show: `texto` in the cell `chave`,
  // where callers read it, drawn across the table's whole width so that no
  // column cuts it.
  QTreeWidgetItem* adicionar_vazio(const QString& id, const QString& chave, const QString& texto,
                                   const QStringList& tags = {"fechado"});
  // What the table reads while it has no rows at all, across its width, in
  // place of the rows. Empty: nothing.
  void definir_texto_vazio(const QString& texto);
  const QString& texto_vazio() const { return texto_vazio_; }
  // Where the sentence of an empty list stands, in the viewport's coordinates:
  // the row of adicionar_vazio, or the place of definir_texto_vazio's text;
  // empty when the table shows neither.
  QRect faixa_vazia() const;
  void limpar();
  // Selects the first row with that id, at any depth.
  void selecionar(const QString& id);
  std::optional<QString> selecionado() const;

  // Top-level rows.
  int linhas() const { return topLevelItemCount(); }
  QString id(int linha) const;
  QString celula(int linha, const QString& chave) const;
  QStringList tags(int linha) const;
  int indice(const QString& chave) const;
  // Any row by its id; null when there is none.
  QTreeWidgetItem* item(const QString& id) const;
  QString celula_de(const QString& id, const QString& chave) const;
  QStringList tags_de(const QString& id) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // A cell cut short by its column shows its whole text as a tip.
  bool viewportEvent(QEvent* e) override;

 private:
  void _esticar();
  int _altura(int linhas) const;
  // Widens a column's need for a cell; true when it grew.
  bool _medir(int coluna, const QString& texto);

  std::vector<Coluna> cols_;
  int altura_;
  int arvore_;
  int desloc_;  // 1 when the tree column comes first
  std::vector<int> conteudo_;  // widest cell of each column, padding included
  QString texto_vazio_;
};

// The table in its frame: callers place the frame. Window thread only.
std::pair<QFrame*, Tabela*> tabela(QWidget* pai, std::vector<Coluna> cols, int altura = 8,
                                   int arvore = 0);

}  // namespace darevuze::ui
