#pragma once

#include <QFrame>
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
};

inline constexpr int ALTURA_LINHA = 28;

// Single-selection table with headings, no tree column, rows identified by a text
// id and coloured by the row tags "par", "fechado", "separador", "aprovado",
// "pendente", "reprovado". Columns share any extra width in proportion to their
// widths. Window thread only.
class Tabela : public QTreeWidget {
 public:
  Tabela(QWidget* pai, std::vector<Coluna> cols, int altura = 8);

  void adicionar(const QString& id, const QStringList& celulas, const QStringList& tags = {});
  void limpar();
  void selecionar(const QString& id);
  std::optional<QString> selecionado() const;

  int linhas() const { return topLevelItemCount(); }
  QString id(int linha) const;
  QString celula(int linha, const QString& chave) const;
  QStringList tags(int linha) const;
  int indice(const QString& chave) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void _esticar();

  std::vector<Coluna> cols_;
  int altura_;
};

// The table in its frame: callers place the frame. Window thread only.
std::pair<QFrame*, Tabela*> tabela(QWidget* pai, std::vector<Coluna> cols, int altura = 8);

}  // namespace darevuze::ui
