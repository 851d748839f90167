#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "ui/dados_voo.h"
#include "ui/kit/texto_vivo.h"

namespace darevuze::voo {
class Voo;
}

namespace darevuze::ui {

class Barra;
class Botao;

// The eleven phases on a line, the current one marked. Window thread only.
class FaixaFases : public QWidget {
 public:
  explicit FaixaFases(QWidget* pai);
  // With no phase (or one not in the list) no dot is current.
  void desenhar(std::optional<std::string> fase);
  const std::optional<std::string>& fase() const { return fase_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::optional<std::string> fase_;
};

// Copies, under the worker's tracker lock, what the flight page shows. Any thread.
CopiaVoo copiar(const voo::Voo& voo);

// The flight page: title and badge, phase strip, progress, ten tiles, predicted
// score with the touchdown line, occurrences, comment and the two flight buttons.
// The lifecycle owns the buttons' actions. Window thread only.
class PaginaVoo : public QFrame {
 public:
  PaginaVoo(QWidget* pai, std::function<void()> encerrar, std::function<void()> cancelar);

  void _desenhar_fases(std::optional<std::string> fase);
  // Copies the flight under its lock, refreshes the page and returns the data,
  // for the mini panel.
  DadosVoo _mostrar_estado(const voo::Voo& voo, const Json& info,
                           const TabelaAeroportos& aeroportos);
  // Fills badge, strip, tiles, progress, score and, after touchdown, its line.
  void mostrar(const DadosVoo& d, std::optional<long long> toque);
  // Appends one line with the local time, red when it begins with "⚠".
  void _novo_evento(const QString& texto);
  // A flight started or resumed: the last flight's figures, list, grade and
  // comment cleared; title, subtitle, strip at "Embarque".
  void iniciado(const Json& info);
  // The flight ended: the idle page (dashes, empty strip and list, no comment);
  // `resultado`, the site's grade of it, stays in view until the next flight.
  void encerrado(const QString& resultado = {}, const QString& cor = {});
  void botoes(bool enviar, bool cancelar);
  // The flight cannot be saved to the disk (`motivo`), said in red under the
  // subtitle; empty clears it.
  void disco(const QString& motivo);

  QLabel* lbl_voo_tit() const { return lbl_voo_tit_; }
  QLabel* lbl_fase() const { return lbl_fase_; }
  QLabel* lbl_voo_sub() const { return lbl_voo_sub_; }
  QLabel* lbl_resultado() const { return lbl_resultado_; }
  QLabel* lbl_disco() const { return lbl_disco_; }
  FaixaFases* faixa() const { return faixa_; }
  TextoVivo* lbl_prog() const { return lbl_prog_; }
  Barra* barra() const { return barra_; }
  TextoVivo* valor(const std::string& chave) const { return vals_.at(chave); }
  QLabel* lbl_nota() const { return lbl_nota_; }
  QLabel* lbl_toque() const { return lbl_toque_; }
  QPlainTextEdit* txt_ev() const { return txt_ev_; }
  QLineEdit* e_coment() const { return e_coment_; }
  Botao* bt_enviar() const { return bt_enviar_; }
  Botao* bt_cancelar() const { return bt_cancelar_; }

 private:
  void _selo(const QString& fundo, const QString& cor);
  // Everything a flight filled back to its state before any flight.
  void _ocioso();

  QLabel* lbl_voo_tit_ = nullptr;
  QLabel* lbl_fase_ = nullptr;
  QLabel* lbl_voo_sub_ = nullptr;
  QLabel* lbl_resultado_ = nullptr;
  QLabel* lbl_disco_ = nullptr;
  FaixaFases* faixa_ = nullptr;
  TextoVivo* lbl_prog_ = nullptr;
  Barra* barra_ = nullptr;
  std::map<std::string, TextoVivo*> vals_;
  QLabel* lbl_nota_ = nullptr;
  QLabel* lbl_toque_ = nullptr;
  QPlainTextEdit* txt_ev_ = nullptr;
  QLineEdit* e_coment_ = nullptr;
  Botao* bt_enviar_ = nullptr;
  Botao* bt_cancelar_ = nullptr;
};

}  // namespace darevuze::ui
