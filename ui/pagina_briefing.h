#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "ui/tarefa.h"

namespace darevuze::ui {

class Botao;
class Dialogos;
class Sessao;

// Keys and captions of the plan's eight values, in grid order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> VALORES_PLANO{{
    {"nivel", "Nível"},
    {"ci", "Cost index"},
    {"pistas", "Pistas"},
    {"altn", "Alternado"},
    {"tempo", "Tempo em rota"},
    {"dist", "Distância"},
    {"pax", "Passageiros"},
    {"zfw", "ZFW / TOW (kg)"},
}};

// Keys of the plan's "combustivel" and their captions, in row order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> LINHAS_COMBUSTIVEL{{
    {"taxi", "Táxi"},
    {"viagem", "Viagem"},
    {"contingencia", "Contingência"},
    {"alternado", "Alternado"},
    {"reserva", "Reserva final"},
    {"extra", "Extra"},
    {"rampa", "Total na rampa"},
    {"pouso", "No pouso"},
}};

// What the page shows of one briefing. Pure; any thread.
struct TextosBriefing {
  std::string voo, detalhe, aviso;
  std::array<std::string, 8> valores;      // VALORES_PLANO order
  std::array<std::string, 8> combustivel;  // LINHAS_COMBUSTIVEL order
  std::string rota;
};
TextosBriefing textos_briefing(const site::Briefing& d);

// The combo box's text of a reservation. Pure; any thread.
std::string texto_combo(const site::Reserva& r);

// Codes whose weather is shown: origin, destination, then the plan's alternate
// when there is one. Pure; any thread.
std::vector<std::string> codigos_metar(const site::Briefing& d);

// A piece of the METAR view with its text tag ("titulo", "suave" or none).
struct PedacoMetar {
  std::string texto;
  std::string marca;
  bool operator==(const PedacoMetar&) const = default;
};
// The summary line of a report ("vento 090°/12 kt · visib. 6 · 26°C · QNH 1012 · VFR").
std::string resumo_metar(const Json& relatorio);
// The blocks "Origem", "Destino", "Alternado" for the codes, in order. Pure; any thread.
std::vector<PedacoMetar> pedacos_metar(const std::vector<std::string>& codigos,
                                       const std::map<std::string, Json>& relatorios);

// The briefing page: the reservation chooser, the leg, the SimBrief plan with its
// fuel, and the weather at both ends. Lists the session's reservations and keeps
// the briefing it shows in the session; both redraw the page when they change.
// Window thread only.
class PaginaBriefing : public QFrame {
 public:
  PaginaBriefing(Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos, Registrar log,
                 QWidget* pai);

  void _atualizar_combo_brief();
  std::optional<site::Reserva> _reserva_do_combo() const;
  // Names the chosen reservation on the card while its briefing is not shown.
  void _mostrar_escolhida();
  // At most one request runs; a request made meanwhile waits, replacing any
  // other waiting one, so the last reservation asked for is the one shown.
  void carregar_briefing(std::optional<site::Reserva> reserva = std::nullopt);
  // A reply: the session keeps it (the page redraws), then the weather is fetched.
  void _mostrar_briefing(const site::Briefing& d);
  // The briefing's texts without fetching the weather.
  void _preencher(const site::Briefing& d);
  void carregar_metar();
  void _mostrar_metar(const std::vector<std::string>& codigos,
                      const std::map<std::string, Json>& relatorios);

  QComboBox* cb_brief() const { return cb_brief_; }
  Botao* bt_atualizar() const { return bt_atualizar_; }
  Botao* bt_simbrief() const { return bt_simbrief_; }
  Botao* bt_metar() const { return bt_metar_; }
  QLabel* lbl_b_voo() const { return lbl_b_voo_; }
  QLabel* lbl_b_det() const { return lbl_b_det_; }
  QLabel* lbl_b_aviso() const { return lbl_b_aviso_; }
  QLabel* b_vals(std::string_view chave) const;
  QLabel* b_comb(std::string_view chave) const;
  QPlainTextEdit* txt_rota() const { return txt_rota_; }
  QPlainTextEdit* txt_metar() const { return txt_metar_; }

 private:
  void _pedir(const site::Reserva& r);
  void _fim_pedido();
  void _escrever_metar(const std::vector<PedacoMetar>& pedacos);

  Sessao& sessao_;
  voo::Tarefas tarefas_;
  Dialogos& dialogos_;
  Registrar log_;
  QComboBox* cb_brief_ = nullptr;
  Botao* bt_atualizar_ = nullptr;
  Botao* bt_simbrief_ = nullptr;
  Botao* bt_metar_ = nullptr;
  QLabel* lbl_b_voo_ = nullptr;
  QLabel* lbl_b_det_ = nullptr;
  QLabel* lbl_b_aviso_ = nullptr;
  std::array<QLabel*, 8> b_vals_{};
  std::array<QLabel*, 8> b_comb_{};
  QPlainTextEdit* txt_rota_ = nullptr;
  QPlainTextEdit* txt_metar_ = nullptr;

  // The briefing request running, and the one waiting for it.
  std::optional<Json> em_curso_;  // reservation id
  std::optional<site::Reserva> pendente_;
  // Only the latest weather fetch is shown.
  unsigned geracao_metar_ = 0;
};

}  // namespace darevuze::ui
