#pragma once

#include <QFrame>
#include <QLabel>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "site/mensagens.h"

namespace darevuze::ui {

class Botao;
class Sessao;
class Tabela;

// Cells of a filed flight as the history table shows them. Pure; any thread.
struct CelulasHistorico {
  std::string data, voo, trecho, aviao, tempo, pouso, nota, status;
};
CelulasHistorico celulas_historico(const site::EntradaHistorico& e);

// Row id of the single row that says there is no flight: not a number, so it
// opens no detail.
inline constexpr const char* ID_SEM_VOOS = "vazio";

// "Meus voos": the pilot's filed flights with a detail window per flight (a
// window of the main window). Keeps its rows until the next reply. Window thread
// only.
class PaginaHistorico : public QFrame {
 public:
  PaginaHistorico(const Sessao& sessao, QWidget* pai);

  // Asks the site for the history; does nothing while signed out.
  void carregar_historico();
  // Refills the table from a history reply, in the order received.
  void _mostrar_historico(const std::vector<site::EntradaHistorico>& voos);
  // Runs with every history the site sends (the window hands it to the logbook).
  std::function<void(const std::vector<site::EntradaHistorico>&)> ao_receber;
  // Opens the detail of the selected flight, when its id is all digits. Each
  // flight's request goes out at once, also while another flight's is on its way;
  // the same flight is asked for once at a time.
  void detalhe_voo();

  Tabela* tabela() const { return tv_hist_; }
  Botao* bt_detalhes() const { return bt_detalhes_; }
  Botao* bt_atualizar() const { return bt_atualizar_; }
  QLabel* dica() const { return dica_; }

 private:
  const Sessao& sessao_;
  Tabela* tv_hist_ = nullptr;
  Botao* bt_detalhes_ = nullptr;
  Botao* bt_atualizar_ = nullptr;
  QLabel* dica_ = nullptr;
  int carregando_ = 0;             // history requests in flight
  std::set<std::string> abrindo_;  // flights whose detail request is on its way

  // "Ver detalhes" is off while the selected flight's detail is on its way.
  void _atualizar_detalhes();
};

}  // namespace darevuze::ui
