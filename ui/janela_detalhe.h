#pragma once

#include <QLabel>
#include <QTextEdit>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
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

// An event as the occurrences view lists it: "HH:MMZ  texto  (-5)", an alert in
// red. `t` is a UTC time "%Y-%m-%d %H:%M:%S". Pure; any thread.
LinhaOcorrencia linha_ocorrencia(std::string_view t, const std::string& tipo,
                                 const std::string& texto, long long penalidade);

// The read-only view of occurrences both detail windows show. Window thread only.
QTextEdit* vista_ocorrencias(QWidget* pai, const std::vector<LinhaOcorrencia>& linhas);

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
