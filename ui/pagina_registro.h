#pragma once

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>

namespace darevuze::ui {

class Botao;

// What the page's buttons ask of the shell.
struct AcoesRegistro {
  std::function<void()> abrir_pasta;   // the log folder in the file manager
  std::function<void()> criar_pacote;  // the support package
};

// The log page: one card holding the running log, with buttons to copy it, open
// the log folder and pack what support needs, and a line with the program's
// own cost during a flight. Window thread only.
class PaginaRegistro : public QFrame {
 public:
  explicit PaginaRegistro(QWidget* pai, AcoesRegistro acoes = {});

  // Appends one line and scrolls to the end.
  void acrescentar(const QString& linha);
  // The whole text to the clipboard.
  void copiar();
  // "Darevuze: 0,1 % da CPU, 48 MB"; empty hides the line.
  void mostrar_custo(const QString& texto);

  QPlainTextEdit* texto() const { return texto_; }
  Botao* bt_copiar() const { return bt_copiar_; }
  Botao* bt_pasta() const { return bt_pasta_; }
  Botao* bt_pacote() const { return bt_pacote_; }
  QLabel* rotulo_custo() const { return custo_; }

 private:
  QPlainTextEdit* texto_ = nullptr;
  Botao* bt_copiar_ = nullptr;
  Botao* bt_pasta_ = nullptr;
  Botao* bt_pacote_ = nullptr;
  QLabel* custo_ = nullptr;
};

}  // namespace darevuze::ui
