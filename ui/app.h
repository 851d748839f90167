#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "base/relogio.h"
#include "flight/controle_voo.h"
#include "flight/tarefas.h"
#include "ui/dialogos.h"
#include "ui/mini_painel.h"
#include "ui/sessao.h"
#include "ui/tarefa.h"

class QLabel;
class QStackedWidget;

namespace darevuze {
class RegistroDisco;
struct CustoProcesso;
}  // namespace darevuze
namespace darevuze::site {
class Chaveiro;
}  // namespace darevuze::site
namespace darevuze::diario {
class Diario;
}

namespace darevuze::ui {

class AnfitriaoJanela;
class DialogoConfig;
class MenuLateral;
class PaginaBriefing;
class PaginaDiario;
class PaginaEstatisticas;
class PaginaHistorico;
class PaginaInicio;
class PaginaReservar;
class PaginaVoo;
class PaginaRegistro;
class TelaLogin;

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
  // The session's log on disk; none when null (most window tests).
  std::shared_ptr<RegistroDisco> registro_disco;
  // The last run did not end cleanly: a box says so after the window shows.
  bool queda_anterior = false;
  // ... and left a crash report.
  bool queda_com_relatorio = false;
};

// Flags recognised anywhere among the arguments, by exact match.
OpcoesApp ler_linha_comando(const QStringList& argumentos);

// Full path of a resource file: beside the executable ("assets/"), else in the
// source tree of a development build.
QString recurso(const QString& nome);

// The main window: the login and main screens, the side menu, the page stack, the
// status bar, the log, the mini panel and landing notice, and the queue pump. It
// owns the session, the background tasks and the flight lifecycle, builds the
// pages with what each needs, and wires their requests. Window thread only.
class App : public QWidget {
  voo::Tarefas tarefas_;
  std::shared_ptr<Dialogos> dialogos_;
  // Built before the lifecycle and the pages, which refer to it.
  std::unique_ptr<Sessao> sessao_;
  // The pilot's logbook, before the lifecycle that hands it the flights.
  std::shared_ptr<diario::Diario> diario_;
  std::unique_ptr<AnfitriaoJanela> anfitriao_;
  std::unique_ptr<voo::ControleVoo> controle_;

 public:
  explicit App(OpcoesApp opcoes = {});
  ~App() override;

  // ---- Shell.
  void mostrar_tela(const QString& qual);  // "login" or "principal"
  void ir(const QString& chave);
  void log(const QString& texto);
  // The log on disk stopped: said once on the log page, not written to the disk.
  void aviso_registro(const QString& motivo);
  // The support package, where the pilot chooses; false when none was written.
  bool criar_pacote();
  // What the package's "diagnostico.txt" says of this machine and this run.
  QString diagnostico();
  // The box after a run that did not end cleanly. Window thread.
  void _avisar_queda();
  // The cost since the last kept reading; `guardar` makes this reading the new
  // base and shows it on the log page (the timer's, every 10 s).
  QString _medir_custo(bool guardar);
  // One pass of the queue pump: task results, then the flight worker's messages.
  void _processar_fila();
  // The pump stopped while idle: its next pass comes at its busy pace.
  void _acordar_bomba();
  bool bomba_ativa() const { return bomba_.isActive(); }
  void configuracoes();
  // Refused while a flight runs; otherwise the session signs out.
  void sair_conta();
  void alternar_mini();
  void aviso_pouso(long long fpm);
  // The flight worker's news, routed to the flight page and the mini panel.
  void _novo_evento(const QString& texto);
  void _mostrar_estado();

  const QString& tela() const { return tela_; }
  const QString& pagina_atual() const { return pagina_atual_; }

  // ---- Parts, for the tools and the tests.
  Sessao& sessao() const { return *sessao_; }
  voo::ControleVoo& controle() const { return *controle_; }
  const voo::Tarefas& tarefas() const { return tarefas_; }
  // Background tasks whose result the pump has not handled yet.
  int tarefas_em_curso() const { return tarefas_.em_curso(); }
  Dialogos& dialogos() const { return *dialogos_; }
  MiniPainel* mini() const { return mini_.data(); }
  TelaLogin* tela_login() const { return tela_login_; }
  // The main screen's parts and the pages: built here when not shown yet.
  PaginaInicio* inicio() { return _da_principal(inicio_); }
  PaginaReservar* pagina_reservar();
  PaginaBriefing* pag_briefing();
  PaginaHistorico* historico();
  PaginaDiario* pagina_diario();
  PaginaEstatisticas* estatisticas();
  PaginaRegistro* registro() { return _da_principal(registro_); }
  PaginaVoo* pagina_voo();
  MenuLateral* menu() { return _da_principal(menu_); }
  DialogoConfig* dialogo_config() const;
  // The page of a menu key, null when it is not built yet (or no such key).
  QWidget* quadro(const QString& chave) const;
  QLabel* rotulo_titulo() { return _da_principal(titulo_); }
  QLabel* rotulo_piloto() { return _da_principal(piloto_); }
  // "Entrar na conta": on the main screen only while no account is signed in.
  QAbstractButton* link_entrar() { return _da_principal(entrar_); }
  QLabel* rotulo_sim() { return _da_principal(sim_); }
  QLabel* rotulo_ultimo_log() { return _da_principal(ultimo_log_); }
  // Null until the main screen is first shown (or one of its parts asked for).
  QWidget* tela_principal() const { return principal_; }
  QWidget* tela_visivel() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void _estilos();
  void _montar_login();
  // The main screen, built on its first call: a start at the sign-in screen
  // carries neither the menu nor the start and log pages.
  QWidget* _principal();
  // `parte` names a member set by the build, so it is read after it.
  template <typename W>
  W* _da_principal(W* const& parte) {
    _principal();
    return parte;
  }
  void _montar_principal();
  void _montar_paginas();
  void _ligar_sessao();
  void _conectado();
  void _voo_encerrado();
  void _tratar(ResultadoTarefa& r);
  void _tratar_mensagem(const voo::Mensagem& m);
  void _sim(const QString& texto, const QString& cor);
  // The size, place and maximised state saved at the last close.
  void _restaurar_geometria();
  // Said to a screen reader without moving the focus (the status line's name).
  void _anunciar(const QString& texto);
  // The simulator's interface is missing: the status line says what to mend.
  void _falta_simconnect(const QString& texto);
  // Hands the site's history to the logbook.
  void _conferir_diario(const std::vector<site::EntradaHistorico>& voos);
  // A resume save failed or worked again: the flight page and, once a flight, a box.
  void _disco(const Json& carga);
  void _pagina(const QString& chave, QWidget* quadro);
  // The page of a menu key, built on its first call; null for no such key.
  QWidget* _montar_pagina(const QString& chave);
  // `pagina`, made by `criar` and placed under `chave` on the first call.
  template <typename P, typename Criar>
  P* _sob_demanda(P*& pagina, const QString& chave, Criar criar) {
    if (!pagina) {
      _principal();
      pagina = criar();
      _pagina(chave, pagina);
    }
    return pagina;
  }
  Registrar _registrar();

  const bool teste_;
  QPixmap logo_;  // null when absent
  QString tela_;
  QString pagina_atual_ = QStringLiteral("inicio");  // where the main screen opens
  QPointer<MiniPainel> mini_;
  QTimer bomba_;               // the queue pump's next pass
  bool bomba_parada_ = false;  // idle: no pass until woken
  QStackedWidget* telas_ = nullptr;
  QStackedWidget* paginas_ = nullptr;
  QWidget* principal_ = nullptr;
  TelaLogin* tela_login_ = nullptr;
  MenuLateral* menu_ = nullptr;
  PaginaInicio* inicio_ = nullptr;
  PaginaReservar* reservar_ = nullptr;
  PaginaBriefing* pag_briefing_ = nullptr;
  PaginaHistorico* historico_ = nullptr;
  PaginaDiario* diario_pg_ = nullptr;
  PaginaEstatisticas* estatisticas_ = nullptr;
  PaginaRegistro* registro_ = nullptr;
  QPointer<DialogoConfig> dialogo_config_;
  std::map<QString, QWidget*> quadros_;
  QLabel* titulo_ = nullptr;
  QLabel* piloto_ = nullptr;
  QAbstractButton* entrar_ = nullptr;
  QLabel* sim_ = nullptr;
  QLabel* ultimo_log_ = nullptr;
  // Logged before the main screen existed: its log page and status line take them.
  QStringList registro_antes_;
  QString ultimo_log_antes_;
  QString dica_log_antes_;
  QString simconnect_avisado_;  // the missing-library message already logged
  bool sem_simulador_avisado_ = false;  // "not running" logged since the simulator was last seen
  std::shared_ptr<RegistroDisco> registro_disco_;
  bool registro_avisado_ = false;
  bool queda_anterior_ = false;
  bool queda_com_relatorio_ = false;
  QString ultimo_erro_;  // the last failure of a background call, with its status
  QString ultimo_custo_;
  // The cost line's timer runs only while a flight runs: at most every 10 s.
  QTimer custo_;
  std::unique_ptr<CustoProcesso> custo_antes_;
  double custo_antes_s_ = 0;
  // What a screen reader was last told of the flight: its phase, the simulator.
  QString fase_anunciada_, sim_anunciado_;
  int falhas_envio_ = 0;  // upload failures logged in this flight
  // The flight whose failing saves were shown in a box: one box per flight.
  std::weak_ptr<voo::Voo> disco_avisado_;
};

}  // namespace darevuze::ui
