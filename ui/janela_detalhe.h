#pragma once

#include <QLabel>
#include <QTextEdit>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "site/mensagens.h"

namespace darevuze::ui {

// One line of the occurrences view.
struct LinhaOcorrencia {
  std::string texto;  // without the line break
  bool alerta = false;
};

// Texts of a flight's detail window. Pure; any thread.
struct TextosDetalhe {
  std::string titulo;                     // window title
  std::string manchete;                   // headline
  std::string resumo;                     // summary line
  std::optional<std::string> comentario;  // "Administração: …", only with a comment
  std::vector<LinhaOcorrencia> linhas;
};
TextosDetalhe textos_detalhe(const site::DetalheVoo& d);

// Summary, administration's comment and occurrences of one filed flight: a
// window of its own kept in front of the main window, not modal, deleted when
// closed. It does not change once open. Window thread only.
class JanelaDetalhe : public QWidget {
  Q_OBJECT

 public:
  JanelaDetalhe(QWidget* principal, const site::DetalheVoo& d);

  QLabel* manchete() const { return manchete_; }
  QLabel* resumo() const { return resumo_; }
  QLabel* comentario() const { return comentario_; }  // null without a comment
  QTextEdit* ocorrencias() const { return ocorrencias_; }

 private:
  QLabel* manchete_ = nullptr;
  QLabel* resumo_ = nullptr;
  QLabel* comentario_ = nullptr;
  QTextEdit* ocorrencias_ = nullptr;
};

}  // namespace darevuze::ui
