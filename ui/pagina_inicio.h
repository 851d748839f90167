#pragma once

#include <QFrame>
#include <QLabel>
#include <optional>
#include <vector>

#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "ui/tarefa.h"

namespace darevuze::voo {
class ControleVoo;
}

namespace darevuze::ui {

class Barra;
class Botao;
class Dialogos;
class Sessao;
class Tabela;

// Home page: career card, counters, next flight and the reservations table with
// its actions. Shows the session's profile and reservations, redrawn when they
// change; keeps no data of its own. Window thread only.
class PaginaInicio : public QFrame {
  Q_OBJECT

 public:
  PaginaInicio(Sessao& sessao, Dialogos& dialogos, Registrar log, voo::ControleVoo& controle,
               QWidget* pai);

  // Career card and counters from a profile.
  void mostrar_carreira(const site::Perfil& d);
  // Refills the table from the reservations, selects the first row, refreshes the card.
  void preencher();
  void _mostrar_proximo();
  // The lifecycle's word on starting a flight; the button also waits for a
  // selected reservation, so that it never looks ready with nothing to fly.
  void permitir_iniciar(bool sim);
  // The reservation that departs first; none without reservations.
  std::optional<site::Reserva> _proxima() const;
  std::optional<site::Reserva> _reserva_sel() const;
  // "Cancelar reserva": disabled while its question is open or its call runs, and
  // while a flight is starting or flying; does nothing then.
  void cancelar_reserva();

  Tabela* tabela() const { return tabela_; }
  QLabel* patente() const { return patente_; }
  QLabel* progresso() const { return progresso_; }
  Barra* barra() const { return barra_; }
  QLabel* horas() const { return horas_; }
  QLabel* voos() const { return voos_; }
  QLabel* proximo() const { return proximo_; }
  QLabel* detalhe() const { return detalhe_; }
  // The selected reservation, when it is not the next flight; hidden otherwise.
  QLabel* selecionada() const { return selecionada_; }
  Botao* bt_iniciar() const { return bt_iniciar_; }
  Botao* bt_briefing() const { return bt_briefing_; }
  Botao* bt_cancelar() const { return bt_cancelar_; }
  Botao* bt_atualizar() const { return bt_atualizar_; }

 signals:
  // "Briefing": the shell loads the selected reservation's briefing and shows it.
  void briefing_pedido();

 private:
  Sessao& sessao_;
  Dialogos& dialogos_;
  Registrar log_;
  void _habilitar_cancelar();

  voo::ControleVoo& controle_;
  bool cancelando_ = false;  // the question is open or the call runs
  QLabel* patente_ = nullptr;
  QLabel* progresso_ = nullptr;
  Barra* barra_ = nullptr;
  QLabel* horas_ = nullptr;
  QLabel* voos_ = nullptr;
  QLabel* proximo_ = nullptr;
  QLabel* detalhe_ = nullptr;
  QLabel* selecionada_ = nullptr;
  bool pode_iniciar_ = true;
  Tabela* tabela_ = nullptr;
  Botao* bt_iniciar_ = nullptr;
  Botao* bt_briefing_ = nullptr;
  Botao* bt_cancelar_ = nullptr;
  Botao* bt_atualizar_ = nullptr;
};

// Texts of a reservation as the home page shows them. Pure; any thread.
struct TextosReserva {
  std::string voo, data, partida, trecho, aviao, tempo;  // table cells
  std::string titulo, detalhe;                           // next-flight card
};
TextosReserva textos_reserva(const site::Reserva& r);

}  // namespace darevuze::ui
