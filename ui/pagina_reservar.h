#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <vector>

#include "base/relogio.h"
#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "ui/horario_dia.h"
#include "ui/tarefa.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace darevuze::ui {

class Botao;
class Dialogos;
class JanelaPlanejador;
class Sessao;
class Tabela;

// Booking page: the day's timetable under four filters, booking a leg or a whole
// multi-leg flight, and the trip planner. Shows the session's timetable with the
// profile's rules, redrawn when either changes; keeps only the filters' values.
// Window thread only.
class PaginaReservar : public QFrame {
  Q_OBJECT

 public:
  PaginaReservar(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos, Registrar log,
                 QWidget* pai);

  // Loads the day's flights in the background; nothing without a site connection.
  void carregar_voos();
  // The load's success: the session keeps the list; the filters' choices are
  // rebuilt and the table redrawn.
  void mostrar_voos(std::vector<site::VooHorario> voos);
  // Redraws the table from the loaded list, the filters and the profile.
  void _desenhar_voos();
  // Books the selected row's flight, after the questions.
  void reservar();
  // The batch booking; `reabilitar` runs on success and on failure.
  void _reservar_itens(const std::vector<site::ItemReserva>& itens,
                       std::function<void()> reabilitar = {});
  // Opens a trip planner; null without a site connection.
  JanelaPlanejador* planejar_viagem();

  // Sets a filter ("origem", "destino", "tipo", "mat") as a choice in its box does.
  void escolher(const QString& filtro, const QString& valor);
  const Filtros& filtros() const { return filtros_; }
  // The clock that dates the planner's searches.
  void usar_relogio(const Relogio& r) { relogio_ = &r; }

  QComboBox* combo(const QString& filtro) const;
  QCheckBox* so_reservaveis() const { return so_reservaveis_; }
  Tabela* tabela() const { return tabela_; }
  QLabel* rodape() const { return rodape_; }
  Botao* bt_reservar() const { return bt_reservar_; }
  Botao* bt_atualizar() const { return bt_atualizar_; }
  Botao* bt_planejar() const { return bt_planejar_; }

 signals:
  // A booking went through; the profile and the timetable are reloading.
  void reservado();

 private:
  void _preencher_filtros();

  Sessao& sessao_;
  voo::Tarefas tarefas_;
  Dialogos& dialogos_;
  Registrar log_;
  const Relogio* relogio_;
  Filtros filtros_;
  int cargas_ = 0;  // loads under way
  QComboBox* origem_ = nullptr;
  QComboBox* destino_ = nullptr;
  QComboBox* tipo_ = nullptr;
  QComboBox* mat_ = nullptr;
  QCheckBox* so_reservaveis_ = nullptr;
  Tabela* tabela_ = nullptr;
  QLabel* rodape_ = nullptr;
  Botao* bt_reservar_ = nullptr;
  Botao* bt_atualizar_ = nullptr;
  Botao* bt_planejar_ = nullptr;
};

}  // namespace darevuze::ui
