#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "base/relogio.h"
#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "ui/viagens.h"

class QComboBox;
class QLabel;

namespace darevuze::ui {

class Botao;
class Dialogos;
class Sessao;
class Tabela;

// The trip planner: today's trips between two airports as the site finds them,
// and the booking of every leg of one. Holds the last search's trips; closes
// itself once a trip is sent for booking. Several may be open. Window thread only.
class JanelaPlanejador : public QDialog {
 public:
  using Reservar = std::function<void(const std::vector<site::ItemReserva>&)>;

  // The airports are the session's at opening. `relogio` dates the searches;
  // `reservar` books the chosen trip's legs. A window of the main window `janela`.
  JanelaPlanejador(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos, const Relogio& relogio,
                   Reservar reservar, QWidget* janela);

  // "Procurar": searches today's trips between the two chosen airports.
  void procurar();
  // The search's success: keeps the trips and refills the table and status.
  void mostrar_viagens(std::vector<site::Viagem> viagens);
  // Books the selected row's trip (a leg row books its trip), then closes.
  void reservar_viagem();

  const std::vector<AeroportoEscolha>& aeroportos() const { return aeroportos_; }
  const std::vector<site::Viagem>& viagens() const { return viagens_; }
  QComboBox* saindo() const { return saindo_; }
  QComboBox* indo() const { return indo_; }
  QLabel* status() const { return status_; }
  Tabela* tabela() const { return tabela_; }
  Botao* bt_procurar() const { return bt_procurar_; }
  Botao* bt_reservar() const { return bt_reservar_; }

 private:
  Sessao& sessao_;
  voo::Tarefas tarefas_;
  Dialogos& dialogos_;
  const Relogio& relogio_;
  Reservar reservar_;
  std::vector<AeroportoEscolha> aeroportos_;
  std::vector<site::Viagem> viagens_;
  QComboBox* saindo_ = nullptr;
  QComboBox* indo_ = nullptr;
  QLabel* status_ = nullptr;
  Tabela* tabela_ = nullptr;
  Botao* bt_procurar_ = nullptr;
  Botao* bt_reservar_ = nullptr;
};

}  // namespace darevuze::ui
