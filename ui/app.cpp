#include "ui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QSysInfo>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <thread>

#include "base/caminho.h"
#include "base/custo_processo.h"
#include "base/falhas.h"
#include "base/registro_disco.h"
#include "diario/diario.h"
#include "flight/voo.h"
#include "site/chaveiro.h"
#include "site/enderecos.h"
#include "site/pastas.h"
#include "sources/processos_sim.h"
#include "sources/simconnect.h"
#include "ui/anfitriao_janela.h"
#include "ui/aviso_pouso.h"
#include "ui/dialogo_config.h"
#include "ui/encaixe_tela.h"
#include "ui/kit/acessivel.h"
#include "ui/kit/botao.h"
#include "ui/kit/estilo_darevuze.h"
#include "ui/kit/estilos.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/rotulo_cortado.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"
#include "ui/menu_lateral.h"
#include "ui/pacote_suporte.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_diario.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_registro.h"
#include "ui/pagina_reservar.h"
#include "ui/pagina_voo.h"
#include "ui/som.h"
#include "ui/tela_login.h"

namespace darevuze::ui {

namespace {

// The queue pump's pace while a flight may post; without one, it stops.
constexpr int BOMBA_MS = 250;

QString versao() {
  return QString::fromUtf8(site::VERSAO.data(), static_cast<int>(site::VERSAO.size()));
}

voo::OpcoesControle opcoes_controle(const OpcoesApp& o, std::shared_ptr<diario::Diario> d) {
  voo::OpcoesControle c;
  c.diario = std::move(d);
  c.teste = o.teste;
  c.falhas = o.falhas;
  c.relogio = o.relogio;
  return c;
}

// From another thread: `f` runs on the window thread if the window still
// exists by then. The event goes to the application, which outlives every
// window: one addressed to the window could be posted just after the window,
// destroyed meanwhile on its own thread, dropped its pending events.
template <typename F>
void na_janela(const QPointer<App>& app, F f) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [app, f = std::move(f)] {
    if (app) f(*app);
  });
}

std::unique_ptr<Sessao> abrir_sessao(const OpcoesApp& o, const voo::Tarefas& tarefas) {
  // Only test mode lets the environment point the program at a local site.
  if (o.teste) site::aceitar_enderecos_do_ambiente();
  // The pilot folder is the pilot's before anything lands in it (logbook, config).
  site::criar_pasta_cfg();
  return std::make_unique<Sessao>(tarefas, o.chaveiro ? o.chaveiro : site::chaveiro_sistema());
}

QString caminho_q(const std::filesystem::path& p) {
  return QString::fromStdU16String(p.u16string());
}

// The folder in Explorer / the file manager; created first, so it opens.
void abrir_pasta(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  QDesktopServices::openUrl(QUrl::fromLocalFile(caminho_q(p)));
}

QString plataforma() {
#ifdef _WIN32
  return QStringLiteral("Windows");
#else
  return QStringLiteral("Linux");
#endif
}

QString telas() {
  QStringList r;
  for (const QScreen* s : QGuiApplication::screens())
    r << QStringLiteral("%1 %2x%3 a %4 % (%5 ppp)")
             .arg(s->name())
             .arg(s->geometry().width())
             .arg(s->geometry().height())
             .arg(qRound(s->devicePixelRatio() * 100))
             .arg(qRound(s->logicalDotsPerInch()));
  return r.isEmpty() ? QStringLiteral("nenhuma") : r.join("; ");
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
    : dialogos_(opcoes.dialogos ? opcoes.dialogos : std::make_shared<DialogosQt>()),
      sessao_(abrir_sessao(opcoes, tarefas_)),
      diario_(std::make_shared<diario::Diario>(site::ARQ_DIARIO(),
                                               // From the logbook's own thread.
                                               [app = QPointer<App>(this)](const std::string& l) {
                                                 na_janela(app, [l](App& a) {
                                                   a.log(QString::fromStdString(l));
                                                 });
                                               })),
      anfitriao_(std::make_unique<AnfitriaoJanela>(
          *sessao_, *dialogos_, this, _registrar(), [this](const QString& p) { ir(p); },
          [this] { _voo_encerrado(); }, [this] { _mostrar_estado(); })),
      controle_(std::make_unique<voo::ControleVoo>(*anfitriao_, tarefas_,
                                                   opcoes_controle(opcoes, diario_))),
      teste_(opcoes.teste) {
  registro_disco_ = opcoes.registro_disco;
  queda_anterior_ = opcoes.queda_anterior;
  queda_com_relatorio_ = opcoes.queda_com_relatorio;
  setWindowTitle(teste_ ? "Darevuze — Razurad Virtual [MODO TESTE]" : "Darevuze — Razurad Virtual");
  setObjectName("app");
  resize(1120, 760);
  // Smaller where the screen's free area is smaller (a 1080p laptop at 150 %).
  manter_na_tela(this, {980, 680});
  _restaurar_geometria();

  // A missing or unreadable icon leaves the platform's default.
  const QIcon icone(recurso("darevuze.ico"));
  if (!icone.isNull()) setWindowIcon(icone);
  QImageReader leitor(recurso("logo.png"));
  const QImage img = leitor.read();
  if (!img.isNull()) logo_ = QPixmap::fromImage(img);

  _estilos();
  pintar_fundo(this, FUNDO);
  telas_ = new QStackedWidget(this);
  coluna(this)->addWidget(telas_);
  _montar_login();
  _ligar_sessao();
  log("Darevuze " + versao() + (teste_ ? " — MODO TESTE (sem simulador)" : ""));
  // The session file opens with what support asks first; the page has its own first line.
  if (registro_disco_) {
    const QString agora = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + "  ";
    for (const QString& l :
         {"Compilado para " + plataforma() + " (" + QSysInfo::buildAbi() + "), sistema " +
              QSysInfo::prettyProductName() + " (" + QSysInfo::kernelVersion() + ")",
          "Qt " + QString::fromLatin1(qVersion()) + " (compilado com " + QT_VERSION_STR + ")",
          "Telas: " + telas(), "Site: " + q(sessao_->cfg_texto("url")),
          QStringLiteral("Modo de teste: ") + (teste_ ? "sim" : "não")})
      registro_disco_->escrever((agora + l).toStdString());
  }
  custo_.setInterval(10000);
  connect(&custo_, &QTimer::timeout, this, [this] { _medir_custo(true); });
  controle_->ao_mudar([this](const voo::CicloVoo&) {
    if (controle_->voo() && !custo_.isActive()) {
      custo_antes_.reset();
      _medir_custo(true);
      custo_.start();
    } else if (!controle_->voo() && custo_.isActive()) {
      custo_.stop();
      if (registro_) registro_->mostrar_custo({});
    }
  });
  for (const std::string& l : sessao_->avisos_cfg()) log("Erro: " + q(l));

  bomba_.setSingleShot(true);
  connect(&bomba_, &QTimer::timeout, this, &App::_processar_fila);
  // The stopped pump starts again with a result put in the queue or a change of
  // the flight's lifecycle (a flight taken on brings its worker's messages).
  tarefas_.fila->ao_por(
      [app = QPointer<App>(this)] { na_janela(app, [](App& a) { a._acordar_bomba(); }); });
  controle_->ao_mudar([this](const voo::CicloVoo&) { _acordar_bomba(); });
  bomba_.start(200);
  auto conectar_em_breve = [this] {
    mostrar_tela("principal");
    QTimer::singleShot(300, sessao_.get(), &Sessao::conectar);
  };
  if (sessao_->tem_chave()) {
    // A key in config.json itself wins over the stored one, and leaves the file
    // now: it must not sit there in the clear until some later change is saved.
    sessao_->salvar_cfg();
    if (queda_anterior_) {
      // The box first: the connect's resume question then comes after it, not over it.
      mostrar_tela("principal");
      QTimer::singleShot(0, this, [this, conectar_em_breve] {
        _avisar_queda();
        conectar_em_breve();
      });
    } else {
      conectar_em_breve();
    }
  } else {
    mostrar_tela("login");
    if (queda_anterior_) QTimer::singleShot(0, this, &App::_avisar_queda);
    // A key found in the credential store, now or late, connects as at a start with a key.
    sessao_->procurar_chave(conectar_em_breve);
  }
}

// A worker that outlives the window may still hand the logbook a step.
App::~App() {
  diario_->definir_log({});
}

Registrar App::_registrar() {
  return [this](const QString& texto) { log(texto); };
}

void App::_estilos() {
  if (!dynamic_cast<EstiloDarevuze*>(QApplication::style()))
    QApplication::setStyle(new EstiloDarevuze);
  setFont(fonte_f(10));
  setStyleSheet(estilos());
}

void App::_montar_login() {
  tela_login_ = new TelaLogin(*sessao_, tarefas_, logo_, teste_, this);
  connect(tela_login_, &TelaLogin::configuracoes_pedidas, this, &App::configuracoes);
  // The logbook needs no account: the main screen opens on it, with a way back.
  connect(tela_login_, &TelaLogin::diario_pedido, this, [this] {
    mostrar_tela("principal");
    ir("diario");
  });
  telas_->addWidget(tela_login_);
}

QWidget* App::_principal() {
  if (!principal_) _montar_principal();
  return principal_;
}

void App::_montar_principal() {
  principal_ = new QFrame(this);
  principal_->setObjectName("tela_principal");
  pintar_fundo(principal_, FUNDO);
  auto* colunas = linha(principal_);
  menu_ = new MenuLateral(logo_, teste_, principal_);
  connect(menu_, &MenuLateral::escolhida, this, &App::ir);
  connect(menu_, &MenuLateral::mini_pedido, this, &App::alternar_mini);
  connect(menu_, &MenuLateral::configuracoes_pedidas, this, &App::configuracoes);
  colunas->addWidget(menu_);
  // Ctrl+1 … Ctrl+8 open the pages in menu order.
  for (int i = 0; i < static_cast<int>(PAGINAS.size()); ++i) {
    auto* s = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), principal_);
    const QString chave = QString::fromUtf8(PAGINAS[i].chave);
    connect(s, &QShortcut::activated, this, [this, chave] { ir(chave); });
  }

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
  auto* entrar = new Link(topo, "Entrar na conta", [this] { mostrar_tela("login"); });
  entrar->setObjectName("link_entrar");
  entrar->setFont(fonte_f(10));
  cor_texto(entrar, VINHO);
  entrar_ = entrar;
  entrar_->hide();
  lt->addWidget(titulo_);
  lt->addStretch(1);
  lt->addWidget(piloto_);
  lt->addWidget(entrar_);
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
  // A long line (the simulator's interface missing, with its folder) is cut
  // and shown whole as a tip; the window stays as narrow as the screen.
  sim_ = new RotuloCortado("●  Simulador: —", status);
  sim_->setFont(fonte_f(9));
  cor_texto(sim_, SUAVE);
  sim_->setObjectName("status_sim");
  ultimo_log_ = new RotuloCortado(status);
  ultimo_log_->setFont(fonte_f(9));
  cor_texto(ultimo_log_, SUAVE);
  ultimo_log_->setObjectName("status_log");
  ultimo_log_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ultimo_log_->setMinimumWidth(1);
  ultimo_log_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ls->addWidget(sim_);
  ls->addWidget(ultimo_log_, 1);
  ld->addWidget(status);

  telas_->addWidget(principal_);
  _montar_paginas();
  // What was logged before the screen existed.
  for (const QString& l : registro_antes_) registro_->acrescentar(l);
  registro_antes_.clear();
  ultimo_log_->setText(ultimo_log_antes_);
  ultimo_log_->setToolTip(dica_log_antes_);
  ir("inicio");
}

void App::_pagina(const QString& chave, QWidget* quadro) {
  quadros_[chave] = quadro;
  paginas_->addWidget(quadro);
}

// The start page and the log are built at once (the flight's host reads the
// start page; the log keeps every line from the first); the flight page when a
// flight starts or the pilot opens it, the others when first shown. Each gets
// what it uses, and its requests to the shell are wired here.
void App::_montar_paginas() {
  inicio_ = new PaginaInicio(*sessao_, *dialogos_, _registrar(), *controle_, paginas_);
  connect(inicio_, &PaginaInicio::briefing_pedido, this, [this] {
    pag_briefing()->carregar_briefing(inicio_->_reserva_sel());
    ir("briefing");
  });
  _pagina("inicio", inicio_);

  anfitriao_->paginas(inicio_, [this] {
    auto* p = new PaginaVoo(
        paginas_, [this] { controle_->encerrar(); }, [this] { controle_->cancelar(); });
    _pagina("voo", p);
    return p;
  });

  registro_ = new PaginaRegistro(
      paginas_, {[] { abrir_pasta(site::PASTA_REGISTROS()); }, [this] { criar_pacote(); }});
  if (!ultimo_custo_.isEmpty() && controle_->voo()) registro_->mostrar_custo(ultimo_custo_);
  _pagina("registro", registro_);
}

PaginaReservar* App::pagina_reservar() {
  return _sob_demanda(reservar_, "reservar", [this] {
    auto* p = new PaginaReservar(*sessao_, tarefas_, *dialogos_, _registrar(), paginas_);
    connect(p, &PaginaReservar::reservado, this, [this] { ir("inicio"); });
    return p;
  });
}

PaginaBriefing* App::pag_briefing() {
  return _sob_demanda(pag_briefing_, "briefing", [this] {
    return new PaginaBriefing(*sessao_, tarefas_, *dialogos_, _registrar(), paginas_);
  });
}

PaginaHistorico* App::historico() {
  return _sob_demanda(historico_, "historico", [this] {
    auto* p = new PaginaHistorico(*sessao_, paginas_);
    p->ao_receber = [this](const auto& voos) { _conferir_diario(voos); };
    return p;
  });
}

PaginaDiario* App::pagina_diario() {
  return _sob_demanda(diario_pg_, "diario", [this] {
    return new PaginaDiario(*sessao_, tarefas_, *dialogos_, _registrar(), diario_,
                            std::filesystem::path(recurso("mapa-terra.bin").toStdU16String()),
                            paginas_);
  });
}

PaginaEstatisticas* App::estatisticas() {
  return _sob_demanda(estatisticas_, "estat",
                      [this] { return new PaginaEstatisticas(*sessao_, paginas_); });
}

PaginaVoo* App::pagina_voo() {
  _principal();
  return anfitriao_->pagina_voo();
}

QWidget* App::_montar_pagina(const QString& chave) {
  if (chave == "reservar") return pagina_reservar();
  if (chave == "briefing") return pag_briefing();
  if (chave == "historico") return historico();
  if (chave == "diario") return pagina_diario();
  if (chave == "estat") return estatisticas();
  if (chave == "voo") return pagina_voo();
  return quadro(chave);
}

// What the shell shows of the session: the screens, the pilot line and the steps
// after each profile; the pages follow the session by themselves.
void App::_ligar_sessao() {
  Sessao* s = sessao_.get();
  connect(s, &Sessao::aviso, this, [this](const QString& m) { log(m); });
  connect(s, &Sessao::erro, this, [this](const QString& m) {
    log(QStringLiteral("Erro: ") + m);
    dialogos_->erro(this, m);
  });
  connect(s, &Sessao::entrou, this, [this] {
    mostrar_tela("principal");
    piloto_->setText("Conectando…");
  });
  connect(s, &Sessao::perfil_mudou, this, [this] {
    // A connect shows the main screen first; a profile handled alone builds it.
    if (const auto& p = sessao_->perfil())
      rotulo_piloto()->setText(
          q(p->piloto.nome + "  ·  " + p->piloto.codigo + "  ·  " + p->patente));
  });
  connect(s, &Sessao::conectado, this, &App::_conectado);
  // The error box says why; the top bar no longer says it is connecting.
  connect(s, &Sessao::sem_conexao, this, [this] { piloto_->setText("Sem conexão com o site"); });
  connect(s, &Sessao::saiu, this, [this](Sessao::Saida motivo) {
    if (motivo == Sessao::Saida::pedida)
      tela_login_->mensagem("Você saiu. Entre de novo quando quiser.", SUAVE);
    else if (motivo == Sessao::Saida::chave_recusada)
      tela_login_->mensagem("Entre de novo com seu código e senha.", VERMELHO);
    else if (motivo == Sessao::Saida::outro_site)
      tela_login_->mensagem("O endereço do site mudou: entre com seu código e senha nesse site.",
                            SUAVE);
    else if (motivo == Sessao::Saida::sem_tls)
      tela_login_->mensagem(
          "O endereço do site começa com http:// e não é deste computador: sem criptografia, a "
          "chave iria aberta pela rede, e o Darevuze não o usa. Corrija o endereço em "
          "Configurações avançadas (https://).",
          VERMELHO);
    mostrar_tela("login");
  });
}

void App::_conectado() {
  const site::Perfil& d = *sessao_->perfil();
  log(q("Conectado como " + d.piloto.codigo + ". " +
        contagem(static_cast<long long>(sessao_->reservas().size()), "reserva", "reservas") + "."));
  controle_->_verificar_voo_salvo(d.voo_aberto);
  if (sessao_->cfg().value("mini", Json(false)) == Json(true) && !mini_) alternar_mini();
}

void App::_conferir_diario(const std::vector<site::EntradaHistorico>& voos) {
  // The site's history gives the logbook the answers a crash or a failed write
  // kept from it (shown after every report sent, and whenever the pilot looks).
  const auto s = sessao_->site();
  if (!diario_ || !s) return;
  std::vector<std::pair<voo::ChaveDiario, Json>> avaliados;
  for (const auto& v : voos)
    avaliados.push_back(
        {{s->url(), site::texto_id(v.id)},
         Json{{"status", v.status},
              {"nota", v.bruto.is_object() ? v.bruto.value("nota", Json()) : Json()}}});
  diario_->avaliados(std::move(avaliados));
}

QWidget* App::quadro(const QString& chave) const {
  const auto it = quadros_.find(chave);
  return it == quadros_.end() ? nullptr : it->second;
}

DialogoConfig* App::dialogo_config() const {
  return dialogo_config_.data();
}

QWidget* App::tela_visivel() const {
  return telas_->currentWidget();
}

void App::mostrar_tela(const QString& qual) {
  tela_ = qual;
  if (qual == "login") {
    telas_->setCurrentWidget(tela_login_);
    if (entrar_) entrar_->hide();
    return;
  }
  telas_->setCurrentWidget(_principal());
  // Signed out, the main screen is only reached for the logbook.
  const bool sem_conta = !sessao_->tem_chave();
  entrar_->setVisible(sem_conta);
  if (sem_conta) piloto_->setText("");
}

void App::ir(const QString& chave) {
  _principal();
  QWidget* q = _montar_pagina(chave);
  if (!q) return;
  pagina_atual_ = chave;
  menu_->marcar(chave);
  paginas_->setCurrentWidget(q);
  // The page's first control takes the keys, unless a window of its own has them.
  if (isActiveWindow() || !QApplication::activeWindow())
    if (QWidget* f = primeiro_foco(q)) f->setFocus(Qt::OtherFocusReason);
  for (const auto& p : PAGINAS)
    if (chave == QString::fromUtf8(p.chave)) titulo_->setText(QString::fromUtf8(p.titulo));
  // The logbook is on this machine: read also signed out and offline.
  if (chave == "diario") diario_pg_->carregar();
  if (!sessao_->site()) return;
  if (chave == "reservar")
    reservar_->carregar_voos();
  else if (chave == "estat")
    estatisticas_->carregar_estatisticas();
  else if (chave == "historico")
    historico_->carregar_historico();
  else if (chave == "briefing" && !sessao_->briefing())
    pag_briefing_->carregar_briefing();
}

// The stored key and the password typed: never in a log line, on the page or on the disk.
static std::vector<std::string> segredos_de(const Sessao& s, const TelaLogin* login) {
  std::vector<std::string> r;
  if (const std::string c = s.cfg_texto("chave"); !c.empty()) r.push_back(c);
  if (login && !login->campo_senha()->text().isEmpty())
    r.push_back(login->campo_senha()->text().toStdString());
  return r;
}

void App::log(const QString& texto_bruto) {
  const auto segredos = segredos_de(*sessao_, tela_login_);
  const QString texto = q(limpar_linha(texto_bruto.toStdString(), segredos));
  if (registro_disco_) {
    registro_disco_->definir_segredos(segredos);
    registro_disco_->escrever(
        (QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + "  " + texto)
            .toStdString());
  }
  const QString linha = QTime::currentTime().toString("HH:mm:ss") + "  " + texto;
  // A line cut short says so, and its tip holds it whole.
  const std::string inteiro = texto.toStdString(), curto = cortar(inteiro, 110);
  const QString ultimo = curto.size() < inteiro.size() ? q(curto) + "…" : texto;
  const QString dica = curto.size() < inteiro.size() ? texto : QString();
  if (!registro_) {
    registro_antes_.append(linha);
    ultimo_log_antes_ = ultimo;
    dica_log_antes_ = dica;
    return;
  }
  registro_->acrescentar(linha);
  // The line reads as its text again after an announcement took its name.
  if (!ultimo_log_->accessibleName().isEmpty()) ultimo_log_->setAccessibleName({});
  ultimo_log_->setText(ultimo);
  ultimo_log_->setToolTip(dica);
}

// The next pass is scheduled only once this one has ended. A box that a handler
// opens runs the event loop, but no pass runs inside it: results and worker
// messages wait in their queues, in order, until the box is closed. That stall
// is what lets a handler trust, after its own box, everything but what the
// pilot did there; a box opened by a click (not by a handler) has the pump
// running inside it, and whoever opened it checks its state again afterwards.
void App::_processar_fila() {
  tarefas_.bombear([this](ResultadoTarefa& r) { _tratar(r); },
                   [this]() -> std::shared_ptr<voo::FilaMensagens> {
                     return controle_->voo() ? controle_->voo()->saida : nullptr;
                   },
                   [this](const voo::Mensagem& m) { _tratar_mensagem(m); },
                   [this](const std::string& erro) {
                     log(QStringLiteral("Erro: ") + QString::fromStdString(erro));
                   });
  // Without a flight, a result comes with a wake-up: no timer wakes the program
  // while it waits. One put during this pass (a handler's box) is still here.
  bomba_parada_ = !controle_->voo() && tarefas_.fila->vazia();
  if (!bomba_parada_) bomba_.start(BOMBA_MS);
}

void App::_acordar_bomba() {
  // A pass under way (a handler's box) schedules the next one when it ends.
  if (!bomba_parada_) return;
  bomba_parada_ = false;
  bomba_.start(BOMBA_MS);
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
  ultimo_erro_ = msg + (r.codigo ? QStringLiteral(" (HTTP %1)").arg(*r.codigo) : QString());
  log("Erro: " + msg);
  if (r.codigo == 401 && sessao_->tem_chave() && sessao_->site()) {
    sessao_->recusar_chave();
    return;
  }
  if (r.quieto) return;
  if (tela_ == "principal")
    dialogos_->erro(this, msg);
  else
    tela_login_->mensagem(msg, VERMELHO);
}

void App::_tratar_mensagem(const voo::Mensagem& m) {
  if (m.tipo == "log") {
    const QString t = m.carga.is_string() ? q(m.carga.get<std::string>()) : q(m.carga.dump());
    log(t);
    _novo_evento(t);
    // Infractions, and uploads that keep failing (one is retried unnoticed).
    if (t.startsWith(QStringLiteral("⚠ "))) _anunciar(t.mid(2));
    if (t.startsWith(QStringLiteral("Falha ao enviar")) && ++falhas_envio_ == 3)
      _anunciar(QStringLiteral("O envio ao site está falhando: ") + t);
  } else if (m.tipo == "sim") {
    if (m.carga == Json(true)) {
      _sim("conectado", VERDE);
      sem_simulador_avisado_ = false;
    } else if (m.carga == Json(false)) {
      _sim("aguardando o MSFS…", COR_AMBAR);
      // Every 5 s while it lasts: the log says it once, until the simulator is seen.
      if (!sem_simulador_avisado_)
        log("O simulador não está aberto (ou ainda não responde); o Darevuze tenta de novo a "
            "cada 5 s.");
      sem_simulador_avisado_ = true;
    }
    else if (m.carga == Json("vazio"))
      _sim("sem dados (carregando/menu)…", COR_AMBAR);
    else if (m.carga.is_object() && m.carga.contains("instalacao") &&
             m.carga["instalacao"].is_string())
      _falta_simconnect(q(m.carga["instalacao"].get<std::string>()));
    else
      _sim("—", SUAVE);
  } else if (m.tipo == "estado") {
    _mostrar_estado();
  } else if (m.tipo == "pouso") {
    aviso_pouso(m.carga.get<long long>());
  } else if (m.tipo == "disco" && m.carga.is_object()) {
    _disco(m.carga);
  }
}

void App::_disco(const Json& carga) {
  const auto voo = controle_->voo();
  if (!voo) return;
  const Json motivo = carga.value("motivo", Json());
  if (carga.value("ok", false) || !motivo.is_string()) {
    pagina_voo()->disco({});
    return;
  }
  const QString m = q(motivo.get<std::string>());
  pagina_voo()->disco(m);
  // The log has a line at every failed save; the box comes once a flight.
  if (disco_avisado_.lock() == voo) return;
  disco_avisado_ = voo;
  dialogos_->erro(this, "O Darevuze não consegue salvar este voo no disco (" + m +
                            "): se o programa fechar, o voo não poderá ser retomado.");
}

void App::_falta_simconnect(const QString& texto) {
  _sim(texto, VERMELHO);
  // Repeated every 5 s while the library is missing: the log gets it once a run.
  if (texto == simconnect_avisado_) return;
  simconnect_avisado_ = texto;
  log("Erro: " + texto);
}

void App::_sim(const QString& texto, const QString& cor) {
  _principal();
  sim_->setText("●  Simulador: " + texto);
  cor_texto(sim_, cor);
  if (controle_->voo() && texto != sim_anunciado_) {
    sim_anunciado_ = texto;
    _anunciar("Simulador: " + texto);
  }
}

void App::_anunciar(const QString& texto) {
  _principal();
  anunciar(ultimo_log_, texto_falado(texto));
}

void App::sair_conta() {
  // Also while a flight starts: its calls must all carry this account's key.
  if (controle_->ciclo().ocupado()) {
    dialogos_->informar(this, "Há um voo em andamento. Encerre ou cancele o voo antes de sair.");
    return;
  }
  sessao_->sair();
}

void App::configuracoes() {
  // One dialog at a time, built afresh so that it shows the current connection.
  if (dialogo_config_) dialogo_config_->close();
  dialogo_config_ =
      new DialogoConfig(*sessao_, tarefas_, _registrar(), *dialogos_, *controle_, this);
  connect(dialogo_config_, &DialogoConfig::sair_pedido, this, &App::sair_conta);
  dialogo_config_->show();
  dialogo_config_->raise();
  dialogo_config_->activateWindow();
}

void App::closeEvent(QCloseEvent* e) {
  if (!controle_->fechar()) return e->ignore();
  // Size, place and maximised state for the next start.
  sessao_->definir_cfg("janela", saveGeometry().toBase64().toStdString());
  sessao_->salvar_cfg();
  e->accept();
}

void App::_restaurar_geometria() {
  const std::string salva = sessao_->cfg_texto("janela");
  if (salva.empty()) return;
  const QRect antes = geometry();
  if (!restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(salva)))) return;
  // Only onto a screen that still exists, inside its free area (frame aside).
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  const QScreen* tela = QGuiApplication::screenAt(g.center());
  if (!tela || !tela->availableGeometry().contains(g)) {
    setWindowState(Qt::WindowNoState);
    setGeometry(antes);
  }
}

void App::alternar_mini() {
  if (mini_) {
    // Also called from the panel's own click: the panel goes once the click is over.
    mini_->hide();
    mini_->deleteLater();
    mini_ = nullptr;
    sessao_->definir_cfg("mini", false);
  } else {
    mini_ = new MiniPainel(
        this, posicao_mini(sessao_->cfg()), [this] { alternar_mini(); },
        [this](QPoint p) {
          sessao_->definir_cfg("mini_xy", Json::array({p.x(), p.y()}));
          sessao_->salvar_cfg();
        });
    // Never moved yet: beside the window, not over its menu and header.
    if (!sessao_->cfg().contains("mini_xy") && screen())
      mini_->move(
          posicao_inicial_mini(frameGeometry(), mini_->size(), screen()->availableGeometry()));
    mini_->show();
    sessao_->definir_cfg("mini", true);
    if (controle_->voo())
      _mostrar_estado();
    else
      mini_->ocioso();
  }
  sessao_->salvar_cfg();
}

void App::aviso_pouso(long long fpm) {
  tocar_aviso();
  auto* aviso = new AvisoPouso(this, fpm);
  log("Pouso com -" + QString::number(fpm) + " fpm (" + aviso->classe()->text() + ").");
  _anunciar("Pouso com -" + QString::number(fpm) + " fpm, " + aviso->classe()->text() + ".");
}

void App::_novo_evento(const QString& texto) {
  if (controle_->voo()) pagina_voo()->_novo_evento(texto);
}

void App::_mostrar_estado() {
  if (!controle_->voo()) return;
  const DadosVoo d = pagina_voo()->_mostrar_estado(*controle_->voo(), controle_->info_voo(),
                                                   sessao_->aeroportos());
  if (mini_) mini_->mostrar(d);
  const QString fase = QString::fromStdString(d.fase);
  if (fase != fase_anunciada_) {
    fase_anunciada_ = fase;
    _anunciar("Fase: " + fase);
  }
}

void App::aviso_registro(const QString& motivo) {
  if (registro_avisado_) return;
  registro_avisado_ = true;
  const QString l = QTime::currentTime().toString("HH:mm:ss") +
                    "  Aviso: o registro em disco parou (" + motivo +
                    "); o voo continua e esta página segue mostrando tudo.";
  if (registro_)
    registro_->acrescentar(l);
  else
    registro_antes_.append(l);
}

QString App::_medir_custo(bool guardar) {
  const auto agora = medir_processo();
  if (!agora) return ultimo_custo_;
  const double t = relogio_sistema().monotono();
  if (!custo_antes_) {
    // The first reading of a flight is the base of the next one, 10 s later.
    if (guardar) {
      custo_antes_ = std::make_unique<CustoProcesso>(*agora);
      custo_antes_s_ = t;
    }
    return ultimo_custo_;
  }
  const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
  const QString texto = q(texto_custo(*custo_antes_, *agora, t - custo_antes_s_, nucleos));
  if (guardar) {
    *custo_antes_ = *agora;
    custo_antes_s_ = t;
    ultimo_custo_ = texto;
    if (registro_ && controle_->voo()) registro_->mostrar_custo(texto);
  }
  return texto;
}

QString App::diagnostico() {
  QStringList l;
  const auto pasta = site::PASTA_CFG();
  l << "Darevuze " + versao() + (teste_ ? " (modo de teste)" : "");
  l << "Gerado em " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
  l << "Compilado para " + plataforma() + " (" + QSysInfo::buildAbi() + ")";
  l << "Sistema: " + QSysInfo::prettyProductName() + " (" + QSysInfo::kernelVersion() + ", " +
           QSysInfo::currentCpuArchitecture() + ")";
  l << "Qt " + QString::fromLatin1(qVersion()) + " (compilado com " + QT_VERSION_STR + ")";
  l << "Telas: " + telas();
  l << "SimConnect.dll: " + q(fontes::descrever_simconnect());
  {
    const auto p = fontes::processos_sistema();
    const auto sims = p->simuladores();
    const auto eu = p->eu_elevado();
    auto sim_nao = [](const std::optional<bool>& e) {
      return e ? (*e ? QStringLiteral("sim") : QStringLiteral("não"))
               : QStringLiteral("não se sabe");
    };
    if (sims.empty()) l << "Simulador: nenhum processo do MSFS encontrado";
    for (const auto& s : sims)
      l << "Simulador: " + q(s.nome) + " rodando; como administrador: " + sim_nao(s.elevado);
    l << "Darevuze como administrador: " + sim_nao(eu);
  }
  l << "Site: " + q(sessao_->cfg_texto("url"));
  l << "Último erro do site: " + (ultimo_erro_.isEmpty() ? QStringLiteral("nenhum") : ultimo_erro_);
  std::error_code ec;
  const auto espaco = std::filesystem::space(pasta, ec);
  l << "Pasta do piloto: " + caminho_q(pasta);
  l << "Espaço livre nela: " +
           (ec ? QStringLiteral("não se sabe")
               : QString::number(static_cast<double>(espaco.available) / (1024.0 * 1024 * 1024),
                                 'f', 1)
                         .replace('.', ',') +
                     " GB");
  l << "Voo em andamento: " + QString(controle_->voo() ? "sim" : "não");
  if (const QString c = controle_->voo() ? _medir_custo(false) : ultimo_custo_; !c.isEmpty())
    l << "Custo: " + c;
  l << ""
    << "config.json (sem a chave):" << q(config_sem_chave(pasta));
  return l.join('\n') + '\n';
}

bool App::criar_pacote() {
  const QString sugestao = QDir::home().filePath(
      "darevuze-suporte-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss") + ".zip");
  const QString destino = dialogos_->arquivo_para_gravar(this, "Criar pacote para o suporte",
                                                         sugestao, "Arquivo zip (*.zip)");
  if (destino.isEmpty()) return false;
  if (registro_disco_) registro_disco_->sincronizar();
  try {
    const auto arquivos = conteudo_pacote(site::PASTA_CFG(), diagnostico().toStdString(),
                                          segredos_de(*sessao_, tela_login_));
    gravar_zip(std::filesystem::path(destino.toStdU16String()), arquivos);
  } catch (const std::exception& e) {
    log("Erro: " + QString::fromUtf8(e.what()));
    dialogos_->erro(this, QString::fromUtf8(e.what()));
    return false;
  }
  log("Pacote para o suporte gravado em " + destino + ".");
  dialogos_->informar(this, "Pacote para o suporte gravado em:\n" + destino +
                                "\n\nEnvie este arquivo ao suporte da companhia. Ele não contém "
                                "sua chave nem sua senha.");
  return true;
}

void App::_avisar_queda() {
  std::error_code ec;
  const bool com_relatorio = queda_com_relatorio_;
  QString t = "O Darevuze fechou de forma inesperada da última vez que foi usado.";
  t += com_relatorio ? "\n\nUm relatório da falha foi guardado na pasta de falhas."
                     : "\n\nNão ficou relatório: o programa pode ter sido encerrado pelo sistema "
                       "ou o computador desligou.";
  if (std::filesystem::exists(site::ARQ_VOO(), ec))
    t += "\n\nSeu voo está salvo: ao conectar, o Darevuze oferece para continuar de onde parou.";
  t += "\n\nSe quiser ajuda, crie um pacote para o suporte e envie-o à companhia.";
  log("Aviso: a última execução do Darevuze terminou de forma inesperada.");
  switch (dialogos_->avisar_queda(this, t)) {
    case Dialogos::EscolhaQueda::abrir_pasta:
      abrir_pasta(site::PASTA_FALHAS());
      break;
    case Dialogos::EscolhaQueda::criar_pacote:
      criar_pacote();
      break;
    case Dialogos::EscolhaQueda::fechar:
      break;
  }
}

void App::_voo_encerrado() {
  _sim("—", SUAVE);
  sem_simulador_avisado_ = false;
  fase_anunciada_.clear();
  sim_anunciado_.clear();
  falhas_envio_ = 0;
  if (mini_) mini_->ocioso();
  if (diario_pg_) diario_pg_->carregar();
}

}  // namespace darevuze::ui
