#include "ui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include "flight/voo.h"
#include "site/arquivo_chave.h"
#include "site/chaveiro.h"
#include "site/cofre.h"
#include "site/config.h"
#include "site/enderecos.h"
#include "site/pastas.h"
#include "ui/diario/diario.h"
#include "ui/anfitriao_janela.h"
#include "ui/aviso_pouso.h"
#include "ui/dialogo_config.h"
#include "ui/kit/botao.h"
#include "ui/kit/estilo_darevuze.h"
#include "ui/kit/estilos.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_reservar.h"
#include "ui/pagina_registro.h"
#include "ui/pagina_voo.h"
#include "ui/som.h"
#include "ui/tela_login.h"

namespace darevuze::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString versao() { return QString::fromUtf8(site::VERSAO.data(), static_cast<int>(site::VERSAO.size())); }

voo::OpcoesControle opcoes_controle(const OpcoesApp& o, std::shared_ptr<diario::Diario> d) {
  voo::OpcoesControle c;
  c.diario = std::move(d);
  c.teste = o.teste;
  c.falhas = o.falhas;
  c.relogio = o.relogio;
  return c;
}

}  // namespace

OpcoesApp ler_linha_comando(const QStringList& argumentos) {
  OpcoesApp o;
  o.teste = argumentos.contains("--teste");
  o.falhas = argumentos.contains("--falhas");
  return o;
}

QString recurso(const QString& nome) {
  const QString junto = QDir(QCoreApplication::applicationDirPath()).filePath("assets/" + nome);
  if (QFileInfo::exists(junto)) return junto;
#ifdef DAREVUZE_PASTA_ASSETS
  const QString fonte = QDir(QStringLiteral(DAREVUZE_PASTA_ASSETS)).filePath(nome);
  if (QFileInfo::exists(fonte)) return fonte;
#endif
  return junto;
}

App::App(OpcoesApp opcoes)
    : diario_(std::make_shared<diario::Diario>(
          site::ARQ_DIARIO(),
          // From the logbook's own thread.
          [app = QPointer<App>(this)](const std::string& l) {
            QMetaObject::invokeMethod(app, [app, l] {
              if (app) app->log(QString::fromStdString(l));
            });
          })),
      anfitriao_(std::make_unique<AnfitriaoJanela>(*this)),
      controle_(std::make_unique<voo::ControleVoo>(*anfitriao_, tarefas_,
                                                   opcoes_controle(opcoes, diario_))),
      teste(opcoes.teste),
      falhas(opcoes.falhas),
      voo(controle_->voo),
      info_voo(controle_->info_voo),
      fila(tarefas_.fila),
      dialogos_(opcoes.dialogos ? opcoes.dialogos : std::make_shared<DialogosQt>()) {
  setWindowTitle(teste ? "Darevuze — Razurad Virtual [MODO TESTE]" : "Darevuze — Razurad Virtual");
  setObjectName("app");
  resize(1120, 760);
  setMinimumSize(980, 680);

  // A missing or unreadable icon leaves the platform's default.
  const QIcon icone(recurso("darevuze.ico"));
  if (!icone.isNull()) setWindowIcon(icone);

  // Only test mode lets the environment point the program at a local site.
  if (teste) site::aceitar_enderecos_do_ambiente();
  cfg = site::ler_cfg();
  cofre_ = std::make_unique<site::Cofre>(opcoes.chaveiro ? opcoes.chaveiro : site::chaveiro_sistema(),
                                         site::ARQ_CHAVE());
  cofre_->ao_erro = [this](const std::string& m) {
    log(QStringLiteral("Erro: ") + q(m));
    dialogos_->erro(this, q(m));
  };
  QImageReader leitor(recurso("logo.png"));
  const QImage img = leitor.read();
  if (!img.isNull()) logo = QPixmap::fromImage(img);

  _estilos();
  pintar_fundo(this, FUNDO);
  telas_ = new QStackedWidget(this);
  coluna(this)->addWidget(telas_);
  _montar_login();
  _montar_principal();

  QTimer::singleShot(200, this, &App::_processar_fila);
  if (tem_chave()) {
    // A key in config.json itself wins over the stored one.
    mostrar_tela("principal");
    QTimer::singleShot(300, this, &App::conectar);
  } else {
    mostrar_tela("login");
    cofre_->procurar([this](const std::optional<std::string>& chave) { _chave_achada(chave); });
  }
}

void App::_chave_achada(const std::optional<std::string>& chave) {
  if (!chave || cfg_texto("chave") == *chave) return;
  cfg["chave"] = *chave;
  mostrar_tela("principal");
  QTimer::singleShot(300, this, &App::conectar);
}

// A worker that outlives the window may still hand the logbook a step.
App::~App() { diario_->definir_log({}); }

void App::_estilos() {
  if (!dynamic_cast<EstiloDarevuze*>(QApplication::style())) QApplication::setStyle(new EstiloDarevuze);
  setFont(fonte_f(10));
  setStyleSheet(estilos());
}

void App::_montar_login() {
  tela_login_ = new TelaLogin(*this);
  telas_->addWidget(tela_login_);
}

void App::_montar_principal() {
  principal_ = new QFrame(this);
  principal_->setObjectName("tela_principal");
  pintar_fundo(principal_, FUNDO);
  auto* colunas = linha(principal_);
  menu_ = new MenuLateral(*this);
  colunas->addWidget(menu_);

  auto* direita = new QWidget(principal_);
  auto* ld = coluna(direita);
  colunas->addWidget(direita, 1);

  auto* topo = new QWidget(direita);
  topo->setContentsMargins(22, 16, 22, 10);
  auto* lt = linha(topo);
  titulo_ = rotulo(topo, "Início", fonte_f(18, true), TEXTO);
  titulo_->setObjectName("titulo_pagina");
  piloto_ = rotulo(topo, "Conectando…", fonte_f(10), SUAVE);
  piloto_->setObjectName("linha_piloto");
  lt->addWidget(titulo_);
  lt->addStretch(1);
  lt->addWidget(piloto_);
  ld->addWidget(topo);

  auto* area = new QWidget(direita);
  area->setContentsMargins(22, 0, 22, 14);
  auto* la = coluna(area);
  paginas_ = new QStackedWidget(area);
  la->addWidget(paginas_);
  ld->addWidget(area, 1);

  auto* status = new QFrame(direita);
  status->setObjectName("barra_status");
  pintar_fundo(status, "#EFE6DA");
  auto* ls = linha(status, 12, {14, 5, 14, 5});
  sim_ = rotulo(status, "●  Simulador: —", fonte_f(9), SUAVE);
  sim_->setObjectName("status_sim");
  ultimo_log_ = rotulo(status, "", fonte_f(9), SUAVE);
  ultimo_log_->setObjectName("status_log");
  ultimo_log_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ultimo_log_->setMinimumWidth(1);
  ultimo_log_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ls->addWidget(sim_);
  ls->addWidget(ultimo_log_, 1);
  ld->addWidget(status);

  telas_->addWidget(principal_);

  _montar_inicio();
  _montar_reservar();
  _montar_briefing();
  _montar_voo();
  _montar_historico();
  _montar_estatisticas();
  _montar_registro();
  ir("inicio");
}

void App::_montar_inicio() {
  inicio_ = new PaginaInicio(*this, paginas_);
  quadros_["inicio"] = inicio_;
  paginas_->addWidget(inicio_);
}

void App::_montar_reservar() {
  reservar_ = new PaginaReservar(*this, paginas_);
  quadros_["reservar"] = reservar_;
  paginas_->addWidget(reservar_);
}

void App::_montar_briefing() {
  pag_briefing_ = new PaginaBriefing(*this, paginas_);
  quadros_["briefing"] = pag_briefing_;
  paginas_->addWidget(pag_briefing_);
}

void App::_montar_historico() {
  historico_ = new PaginaHistorico(*this, paginas_);
  quadros_["historico"] = historico_;
  paginas_->addWidget(historico_);
}

void App::_montar_estatisticas() {
  estatisticas_ = new PaginaEstatisticas(*this, paginas_);
  quadros_["estat"] = estatisticas_;
  paginas_->addWidget(estatisticas_);
}

void App::_montar_vazia(const QString& chave) {
  // Filled by the page's own builder when it exists.
  auto* f = new QFrame(paginas_);
  f->setObjectName("pagina_" + chave);
  quadros_[chave] = f;
  paginas_->addWidget(f);
}

void App::_montar_voo() {
  pagina_voo_ = new PaginaVoo(paginas_, [this] { encerrar(); }, [this] { cancelar(); });
  quadros_["voo"] = pagina_voo_;
  paginas_->addWidget(pagina_voo_);
}

void App::_montar_registro() {
  registro_ = new PaginaRegistro(paginas_);
  quadros_["registro"] = registro_;
  paginas_->addWidget(registro_);
  log("Darevuze " + versao() + (teste ? " — MODO TESTE (sem simulador)" : ""));
}

QWidget* App::quadro(const QString& chave) const {
  const auto it = quadros_.find(chave);
  return it == quadros_.end() ? nullptr : it->second;
}

DialogoConfig* App::dialogo_config() const { return dialogo_config_.data(); }

QWidget* App::tela_visivel() const { return telas_->currentWidget(); }

void App::mostrar_tela(const QString& qual) {
  tela = qual;
  telas_->setCurrentWidget(qual == "login" ? static_cast<QWidget*>(tela_login_) : principal_);
}

void App::ir(const QString& chave) {
  QWidget* q = quadro(chave);
  if (!q) return;
  pagina_atual = chave;
  menu_->marcar(chave);
  paginas_->setCurrentWidget(q);
  for (const auto& p : PAGINAS)
    if (chave == QString::fromUtf8(p.chave)) titulo_->setText(QString::fromUtf8(p.titulo));
  if (!site) return;
  if (chave == "reservar")
    carregar_voos();
  else if (chave == "estat")
    carregar_estatisticas();
  else if (chave == "historico")
    carregar_historico();
  else if (chave == "briefing" && !briefing)
    carregar_briefing();
}

void App::log(const QString& texto) {
  if (registro_) registro_->acrescentar(QTime::currentTime().toString("HH:mm:ss") + "  " + texto);
  if (ultimo_log_) ultimo_log_->setText(q(cortar(texto.toStdString(), 110)));
}

void App::_processar_fila() {
  tarefas_.bombear([this](ResultadoTarefa& r) { _tratar(r); },
                   [this]() -> std::shared_ptr<voo::FilaMensagens> { return voo ? voo->saida : nullptr; },
                   [this](const voo::Mensagem& m) { _tratar_mensagem(m); },
                   [this](const std::string& erro) { log(QStringLiteral("Erro: ") + QString::fromStdString(erro)); });
  QTimer::singleShot(250, this, &App::_processar_fila);
}

void App::_tratar(ResultadoTarefa& r) {
  if (r.ok) {
    r.sucesso();
    return;
  }
  if (r.falha) {
    try {
      r.falha();
    } catch (const std::exception& e) {
      log(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
    }
  }
  const QString msg = q(r.mensagem);
  log("Erro: " + msg);
  if (r.codigo == 401 && tem_chave() && site) {
    _sair_por_401();
    return;
  }
  if (r.quieto) return;
  if (tela == "principal")
    dialogos_->erro(this, msg);
  else
    tela_login_->mensagem(msg, VERMELHO);
}

void App::_sair_por_401() {
  cfg.erase("chave");
  _salvar_cfg();
  site.reset();
  tela_login_->mensagem("Entre de novo com seu código e senha.", VERMELHO);
  mostrar_tela("login");
}

void App::_tratar_mensagem(const voo::Mensagem& m) {
  if (m.tipo == "log") {
    const QString t = m.carga.is_string() ? q(m.carga.get<std::string>()) : q(m.carga.dump());
    log(t);
    _novo_evento(t);
  } else if (m.tipo == "sim") {
    if (m.carga == Json(true))
      _sim("conectado", VERDE);
    else if (m.carga == Json(false))
      _sim("aguardando o MSFS…", "#A86400");
    else if (m.carga == Json("vazio"))
      _sim("sem dados (carregando/menu)…", "#A86400");
    else
      _sim("—", SUAVE);
  } else if (m.tipo == "estado") {
    _mostrar_estado();
  } else if (m.tipo == "pouso") {
    aviso_pouso(m.carga.get<long long>());
  }
}

void App::_sim(const QString& texto, const QString& cor) {
  sim_->setText("●  Simulador: " + texto);
  cor_texto(sim_, cor);
}

bool App::tem_chave() const { return !cfg_texto("chave").empty(); }

std::string App::cfg_texto(const char* chave) const {
  const auto it = cfg.find(chave);
  return it != cfg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void App::_salvar_cfg() {
  const std::string chave = cfg_texto("chave");
  cofre_->definir(chave.empty() ? std::nullopt : std::optional(chave));
  try {
    site::salvar_cfg(cfg);
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
    dialogos_->erro(this, QString::fromUtf8(e.what()));
  }
}

void App::conectar() {
  if (!tem_chave()) {
    mostrar_tela("login");
    return;
  }
  site = std::make_shared<const site::Site>(cfg_texto("url"), cfg_texto("chave"));
  piloto_->setText("Conectando…");
  ++perfis_em_curso_;
  inicio_->bt_atualizar()->habilitar(false);
  auto fim = [this] {
    if (--perfis_em_curso_ == 0) inicio_->bt_atualizar()->habilitar();
  };
  em_thread([s = site] { return site::perfil(*s); },
            [this, fim, s = site](const site::Perfil& d) {
              fim();
              // A profile asked for before a sign-out, or for another key, no
              // longer belongs in the window.
              if (site && site->chave() == s->chave()) _conectado(d);
            },
            fim);
  if (aeroportos.empty()) {
    em_thread([s = site] { return site::aeroportos(*s); },
              [this](const std::vector<site::Aeroporto>& lista) {
                for (const auto& a : lista) {
                  if (!aeroportos_info.count(a.icao)) ordem_aeroportos.push_back(a.icao);
                  aeroportos[a.icao] = {a.lat, a.lon};
                  aeroportos_info[a.icao] = a.cidade;
                }
              },
              {}, true);
  }
}

void App::_conectado(const site::Perfil& d) {
  eu = d;
  piloto_->setText(q(d.piloto.nome + "  ·  " + d.piloto.codigo + "  ·  " + d.patente));
  inicio_->mostrar_carreira(d);
  reservas = d.reservas;
  if (voos_dia) _desenhar_voos();
  inicio_->preencher();
  _atualizar_combo_brief();
  log(q("Conectado como " + d.piloto.codigo + ". " + std::to_string(reservas.size()) + " reserva(s)."));
  _verificar_voo_salvo(d.voo_aberto);
  if (cfg.value("mini", Json(false)) == Json(true) && !mini) alternar_mini();
}

void App::carregar_briefing(std::optional<site::Reserva> reserva) {
  pag_briefing_->carregar_briefing(std::move(reserva));
}

void App::_atualizar_combo_brief() { pag_briefing_->_atualizar_combo_brief(); }

void App::sair_conta() {
  if (voo) {
    dialogos_->informar(this, "Há um voo em andamento. Encerre ou cancele o voo antes de sair.");
    return;
  }
  // The window is signed out before anything can show a message: a dialog's own
  // event loop must not find the key gone and the site client still here.
  cfg.erase("chave");
  site.reset();
  eu.reset();
  reservas.clear();
  _salvar_cfg();
  tela_login_->mensagem("Você saiu. Entre de novo quando quiser.", SUAVE);
  mostrar_tela("login");
}

void App::configuracoes() {
  // One dialog at a time, built afresh so that it shows the current connection.
  if (dialogo_config_) dialogo_config_->close();
  dialogo_config_ = new DialogoConfig(*this);
  dialogo_config_->show();
  dialogo_config_->raise();
  dialogo_config_->activateWindow();
}

void App::closeEvent(QCloseEvent* e) {
  if (fechar())
    e->accept();
  else
    e->ignore();
}

// ---- The flight lifecycle's slots, and hooks filled by the later pages.

void App::iniciar() { controle_->iniciar(); }

void App::encerrar() { controle_->encerrar(); }

void App::cancelar() { controle_->cancelar(); }

bool App::fechar() { return controle_->fechar(); }

void App::_verificar_voo_salvo(const std::optional<site::VooAberto>& aberto) {
  controle_->_verificar_voo_salvo(aberto);
}

void App::alternar_mini() { ui::alternar_mini(*this); }

void App::aviso_pouso(long long fpm) {
  tocar_aviso();
  auto* aviso = new AvisoPouso(this, fpm);
  log("Pouso com -" + QString::number(fpm) + " fpm (" + aviso->classe()->text() + ").");
}

void App::_novo_evento(const QString& texto) {
  if (voo) pagina_voo_->_novo_evento(texto);
}

void App::_mostrar_estado() {
  if (!voo) return;
  const DadosVoo d = pagina_voo_->_mostrar_estado(*voo, info_voo, aeroportos);
  if (mini) mini->mostrar(d);
}

void App::carregar_voos() { reservar_->carregar_voos(); }

void App::_desenhar_voos() { reservar_->_desenhar_voos(); }

void App::carregar_historico() { historico_->carregar_historico(); }

void App::carregar_estatisticas() { estatisticas_->carregar_estatisticas(); }


}  // namespace darevuze::ui
