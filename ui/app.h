#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/relogio.h"
#include "flight/controle_voo.h"
#include "flight/fila.h"
#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "site/site.h"
#include "base/json.h"
#include "ui/dialogos.h"
#include "ui/mini_painel.h"
#include "ui/tarefa.h"

class QLabel;
class QStackedWidget;

namespace darevuze::voo {
class Voo;
}
namespace darevuze::site {
class Chaveiro;
class Cofre;
}  // namespace darevuze::site
namespace darevuze::diario {
class Diario;
}

namespace darevuze::ui {

class AnfitriaoJanela;
class DialogoConfig;
class MenuLateral;
class PaginaBriefing;
class PaginaEstatisticas;
class PaginaHistorico;
class PaginaInicio;
class PaginaReservar;
class PaginaVoo;
class PaginaRegistro;
class TelaLogin;

struct Pagina {
  const char* chave;
  const char* titulo;
  const char* glifo;
};

// The side menu's pages, in menu order.
inline constexpr std::array<Pagina, 7> PAGINAS{{
    {"inicio", "Início", "⌂"},
    {"reservar", "Reservar", "＋"},
    {"briefing", "Briefing", "☰"},
    {"voo", "Voo", "✈"},
    {"historico", "Meus voos", "◷"},
    {"estat", "Estatísticas", "▥"},
    {"registro", "Registro", "≡"},
}};

struct OpcoesApp {
  bool teste = false;   // "--teste"
  bool falhas = false;  // "--falhas"
  // QMessageBox when empty; tests answer with their own.
  std::shared_ptr<Dialogos> dialogos;
  // The platform's credential store when empty; tests bring one that fails,
  // hangs or answers late.
  std::shared_ptr<site::Chaveiro> chaveiro;
  // The flight's clock; the system clock when null (tests fly in virtual time).
  const Relogio* relogio = nullptr;
};

// Flags recognised anywhere among the arguments, by exact match.
OpcoesApp ler_linha_comando(const QStringList& argumentos);

// Full path of a resource file: beside the executable ("assets/"), else in the
// source tree of a development build.
QString recurso(const QString& nome);

// The main window: login and main screens, the side menu's seven pages, the log,
// the background tasks and the queue pump. Window thread only, except em_thread's
// tasks.
class App : public QWidget {
  // Built before the shared state below, which refers into the lifecycle.
  voo::Tarefas tarefas_;
  // The pilot's logbook, before the lifecycle that hands it the flights.
  std::shared_ptr<diario::Diario> diario_;
  std::unique_ptr<AnfitriaoJanela> anfitriao_;
  std::unique_ptr<voo::ControleVoo> controle_;

 public:
  explicit App(OpcoesApp opcoes = {});
  ~App() override;

  // ---- Shared state. Window thread only.
  const bool teste;
  const bool falhas;
  Json cfg;
  std::shared_ptr<const site::Site> site;  // absent while signed out
  std::optional<site::Perfil> eu;
  std::vector<site::Reserva> reservas;
  std::optional<std::vector<site::VooHorario>> voos_dia;  // absent until loaded
  std::map<std::string, std::pair<double, double>> aeroportos;
  std::map<std::string, std::string> aeroportos_info;
  std::vector<std::string> ordem_aeroportos;  // ICAO codes in the order of the site's list
  std::shared_ptr<voo::Voo>& voo;  // the flight in progress, held by the lifecycle
  Json& info_voo;                  // the current or last flight's start info
  QPointer<MiniPainel> mini;
  std::optional<site::Briefing> briefing;
  const std::shared_ptr<voo::Fila<ResultadoTarefa>> fila;
  QPixmap logo;  // null when absent
  QString tela;
  QString pagina_atual;

  // ---- Shell.
  void mostrar_tela(const QString& qual);
  void ir(const QString& chave);
  void log(const QString& texto);

  // Runs `tarefa` on a detached thread and returns at once; its result or error
  // comes back through `fila`, and the handlers run on the window thread. The
  // task must capture by value all it needs (the current `site` among them).
  template <typename Tarefa, typename Sucesso>
  void em_thread(Tarefa tarefa, Sucesso sucesso, std::function<void()> falha = {},
                 bool quieto = false) {
    tarefas_.em_thread(std::move(tarefa), std::move(sucesso), std::move(falha), quieto);
  }

  // One pass of the queue pump: task results, then the flight worker's messages.
  void _processar_fila();

  // ---- Account.
  bool tem_chave() const;
  // A text key of cfg, empty when absent or not text.
  std::string cfg_texto(const char* chave) const;
  void conectar();
  void _conectado(const site::Perfil& d);
  // The stored key found by the lookup at start (or later, when the credential
  // store answers late): the main screen and a connect, as at a start with a key.
  void _chave_achada(const std::optional<std::string>& chave);
  void sair_conta();
  void configuracoes();
  // Writes cfg and hands its key to the credential store; a failure is logged
  // and shown, and cfg in memory stays as changed. Returns at once.
  void _salvar_cfg();
  site::Cofre& cofre() { return *cofre_; }

  // ---- Flight lifecycle (forwarded to the lifecycle control) and later pages.
  void iniciar();
  void encerrar();
  void cancelar();
  bool fechar();
  void alternar_mini();
  void aviso_pouso(long long fpm);
  void _novo_evento(const QString& texto);
  void _mostrar_estado();
  void carregar_voos();
  void _desenhar_voos();
  void carregar_historico();
  void carregar_estatisticas();
  void carregar_briefing(std::optional<site::Reserva> reserva = std::nullopt);
  void _atualizar_combo_brief();
  void _verificar_voo_salvo(const std::optional<site::VooAberto>& aberto);

  // ---- Parts, for the pages and for tests.
  Dialogos& dialogos() { return *dialogos_; }
  TelaLogin* tela_login() const { return tela_login_; }
  PaginaInicio* inicio() const { return inicio_; }
  PaginaReservar* pagina_reservar() const { return reservar_; }
  PaginaBriefing* pag_briefing() const { return pag_briefing_; }
  PaginaHistorico* historico() const { return historico_; }
  PaginaEstatisticas* estatisticas() const { return estatisticas_; }
  PaginaRegistro* registro() const { return registro_; }
  PaginaVoo* pagina_voo() const { return pagina_voo_; }
  voo::ControleVoo& controle() const { return *controle_; }
  MenuLateral* menu() const { return menu_; }
  DialogoConfig* dialogo_config() const;
  QWidget* quadro(const QString& chave) const;
  QLabel* rotulo_titulo() const { return titulo_; }
  QLabel* rotulo_piloto() const { return piloto_; }
  QLabel* rotulo_sim() const { return sim_; }
  QLabel* rotulo_ultimo_log() const { return ultimo_log_; }
  QWidget* tela_principal() const { return principal_; }
  QWidget* tela_visivel() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void _estilos();
  void _montar_login();
  void _montar_principal();
  void _montar_inicio();
  void _montar_reservar();
  void _montar_briefing();
  void _montar_vazia(const QString& chave);
  void _montar_historico();
  void _montar_estatisticas();
  void _montar_voo();
  void _montar_registro();
  void _tratar(ResultadoTarefa& r);
  void _tratar_mensagem(const voo::Mensagem& m);
  void _sair_por_401();
  void _sim(const QString& texto, const QString& cor);

  std::shared_ptr<Dialogos> dialogos_;
  std::unique_ptr<site::Cofre> cofre_;
  int perfis_em_curso_ = 0;  // profile calls under way ("Atualizar" waits for them)
  QStackedWidget* telas_ = nullptr;
  QStackedWidget* paginas_ = nullptr;
  QWidget* principal_ = nullptr;
  TelaLogin* tela_login_ = nullptr;
  MenuLateral* menu_ = nullptr;
  PaginaInicio* inicio_ = nullptr;
  PaginaReservar* reservar_ = nullptr;
  PaginaBriefing* pag_briefing_ = nullptr;
  PaginaHistorico* historico_ = nullptr;
  PaginaEstatisticas* estatisticas_ = nullptr;
  PaginaRegistro* registro_ = nullptr;
  PaginaVoo* pagina_voo_ = nullptr;
  QPointer<DialogoConfig> dialogo_config_;
  std::map<QString, QWidget*> quadros_;
  QLabel* titulo_ = nullptr;
  QLabel* piloto_ = nullptr;
  QLabel* sim_ = nullptr;
  QLabel* ultimo_log_ = nullptr;
};

}  // namespace darevuze::ui
