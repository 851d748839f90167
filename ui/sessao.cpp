#include "ui/sessao.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "site/arquivo_chave.h"
#include "site/chaveiro.h"
#include "site/cofre.h"
#include "site/config.h"
#include "site/origem.h"

namespace darevuze::ui {

// The configuration's writer: shared with its thread, which may outlive the
// window when the disk never answers.
struct Sessao::GravadorCfg {
  std::mutex m;
  std::condition_variable cv;
  std::optional<Json> pendente;
  unsigned long long pedidos = 0;  // configurations handed over
  unsigned long long feitos = 0;   // the last one written or given up
  bool vivo = false;
  std::string erro;  // of the write that ended last; empty when it worked
  // Where a failure that ends after the window stopped waiting goes.
  std::function<void(const std::string&)> tarde;

  void escrever() {
    for (;;) {
      Json cfg;
      unsigned long long n = 0;
      {
        std::lock_guard lk(m);
        if (!pendente) {
          vivo = false;
          return;
        }
        cfg = std::move(*pendente);
        pendente.reset();
        n = pedidos;
      }
      std::string falha;
      try {
        site::salvar_cfg(cfg);
      } catch (const std::exception& e) {
        falha = e.what();
      }
      std::function<void(const std::string&)> avisar;
      {
        std::lock_guard lk(m);
        feitos = n;
        erro = falha;
        avisar = tarde;
      }
      cv.notify_all();
      if (!falha.empty() && avisar) avisar(falha);
    }
  }
};

Sessao::Sessao(voo::Tarefas tarefas, std::shared_ptr<site::Chaveiro> chaveiro, QObject* pai)
    : QObject(pai),
      tarefas_(std::move(tarefas)),
      cfg_(site::ler_cfg([this](const std::string& l) { avisos_cfg_.push_back(l); })),
      cofre_(std::make_unique<site::Cofre>(std::move(chaveiro), site::ARQ_CHAVE())) {
  cofre_->ao_erro = [this](const std::string& m) { emit erro(QString::fromStdString(m)); };
  cofre_->ao_aviso = [this](const std::string& m) { emit aviso(QString::fromStdString(m)); };
}

// Defined here because the header only forward-declares Cofre, and destroying the unique_ptr needs
// the complete type.
Sessao::~Sessao() = default;

std::string Sessao::cfg_texto(const char* chave) const {
  const auto it = cfg_.find(chave);
  return it != cfg_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Sessao::tem_chave() const {
  return !cfg_texto("chave").empty();
}

void Sessao::definir_cfg(const std::string& chave, Json valor) {
  cfg_[chave] = std::move(valor);
}

void Sessao::salvar_cfg() {
  const std::string chave = cfg_texto("chave");
  cofre_->definir(chave.empty() ? std::nullopt : std::optional(chave));
  if (!gravador_) gravador_ = std::make_shared<GravadorCfg>();
  GravadorCfg& g = *gravador_;
  std::unique_lock lk(g.m);
  // A failure that the window no longer waits for comes back through the event loop.
  g.tarde = nullptr;
  g.pendente = cfg_;
  const unsigned long long n = ++g.pedidos;
  if (!g.vivo) {
    g.vivo = true;
    std::thread([g = gravador_] { g->escrever(); }).detach();
  }
  if (g.cv.wait_for(lk, std::chrono::milliseconds(espera_cfg_ms), [&] { return g.feitos >= n; })) {
    const std::string falha = g.feitos == n ? g.erro : std::string();
    lk.unlock();
    if (!falha.empty()) emit erro(QString::fromUtf8(falha));
    return;
  }
  // Posted to the application and the session checked there: it may be gone.
  g.tarde = [s = QPointer<Sessao>(this)](const std::string& falha) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [s, falha] {
          if (s) emit s->erro(QString::fromUtf8(falha));
        },
        Qt::QueuedConnection);
  };
  lk.unlock();
  emit erro(
      "O disco está lento: a configuração ainda está sendo gravada. O Darevuze segue com "
      "ela na memória.");
}

void Sessao::procurar_chave(std::function<void()> achou) {
  cofre_->procurar([this, achou = std::move(achou)](const std::optional<std::string>& chave) {
    // A key equal to the one already in cfg_ is no news, and achou does not run for it.
    if (!chave || cfg_texto("chave") == *chave) return;
    cfg_["chave"] = *chave;
    achou();
  });
}

void Sessao::entrar(const std::string& chave, const std::string& login, const std::string& url) {
  cfg_["chave"] = chave;
  cfg_["chave_site"] = url.empty() ? cfg_texto("url") : url;
  cfg_["login"] = login;
  salvar_cfg();
  conectar();
}

std::string Sessao::site_da_chave() const {
  const std::string s = cfg_texto("chave_site");
  return s.empty() ? cfg_texto("url") : s;
}

bool Sessao::configurar(const std::string& url, const std::string& chave) {
  const std::string guardada = cfg_texto("chave");
  const bool mudou = url != cfg_texto("url") || chave != guardada;
  // The field shows the stored key: only another text was typed in.
  const bool digitada = !chave.empty() && chave != guardada;
  const bool de_outro_site = !digitada && tem_chave() && !site::mesmo_site(url, site_da_chave());
  // An older configuration's key belongs to the address it had until now.
  if (tem_chave() && !cfg_.contains("chave_site")) cfg_["chave_site"] = site_da_chave();
  cfg_["url"] = url;
  if (digitada) {
    cfg_["chave"] = chave;
    cfg_["chave_site"] = url;
  }
  if (de_outro_site) {
    _esquecer(Saida::outro_site);
    return mudou;
  }
  salvar_cfg();
  return mudou;
}

void Sessao::_abrir_conexao() {
  auto novo = std::make_shared<const site::Site>(cfg_texto("url"), cfg_texto("chave"));
  // Opening again with the same address and key keeps the generation, so replies to the earlier
  // client are still accepted. After a sign-out site_ is null and the generation always advances.
  if (!site_ || site_->url() != novo->url() || site_->chave() != novo->chave()) ++geracao_;
  site_ = std::move(novo);
  emit entrou();
}

void Sessao::conectar() {
  if (!tem_chave()) {
    emit saiu(Saida::sem_chave);
    return;
  }
  // The key stays stored: the pilot mends the address in the settings.
  if (site::motivo_sem_tls(cfg_texto("url"))) {
    site_.reset();
    ++geracao_;
    emit saiu(Saida::sem_tls);
    return;
  }
  if (!site::mesmo_site(cfg_texto("url"), site_da_chave())) {
    site_.reset();
    ++geracao_;
    emit saiu(Saida::outro_site);
    return;
  }
  _abrir_conexao();
  if (perfis_em_curso_++ == 0) emit carregando_perfil(true);
  auto fim = [this] {
    if (--perfis_em_curso_ == 0) emit carregando_perfil(false);
  };
  // A profile asked for before a sign-out, or for another key, is dropped. The
  // task notes a site it never reached (written before its result is queued).
  auto inalcancado = std::make_shared<std::atomic<bool>>(false);
  chamar(
      [inalcancado](const site::Site& s) {
        try {
          return site::perfil(s);
        } catch (const site::ErroSite& e) {
          if (!e.codigo && std::string_view(e.what()).rfind("Sem conexão com o site", 0) == 0)
            *inalcancado = true;
          throw;
        }
      },
      [this, fim](const site::Perfil& p) {
        fim();
        _conectado(p);
      },
      [this, fim, inalcancado, g = geracao_] {
        fim();
        if (*inalcancado && g == geracao_) emit sem_conexao();
      });
  if (aeroportos_.empty())
    tarefas_.em_thread(
        [s = site_] { return site::aeroportos(*s); },
        [this](const std::vector<site::Aeroporto>& lista) { acrescentar_aeroportos(lista); }, {},
        true);
}

void Sessao::_conectado(const site::Perfil& perfil) {
  // Profile and reservations are both stored before the first signal, so a slot never sees one
  // without the other.
  perfil_ = perfil;
  reservas_ = perfil.reservas;
  emit perfil_mudou();
  emit reservas_mudaram();
  emit conectado();
}

void Sessao::sair() {
  _esquecer(Saida::pedida);
}

void Sessao::_esquecer(Saida motivo) {
  // Signed out before anything can show a box: a box's own event loop must not
  // find the key gone and the site client still here.
  cfg_.erase("chave");
  cfg_.erase("chave_site");
  site_.reset();
  ++geracao_;
  perfil_.reset();
  reservas_.clear();
  voos_dia_.reset();
  briefing_.reset();
  salvar_cfg();
  emit saiu(motivo);
}

void Sessao::recusar_chave() {
  cfg_.erase("chave");
  cfg_.erase("chave_site");
  site_.reset();
  ++geracao_;
  salvar_cfg();
  emit saiu(Saida::chave_recusada);
}

void Sessao::definir_simbrief(const std::string& usuario) {
  if (!perfil_) return;
  if (usuario.empty())
    perfil_->simbrief_usuario.reset();
  else
    perfil_->simbrief_usuario = usuario;
  emit perfil_mudou();
}

void Sessao::definir_voos_dia(std::vector<site::VooHorario> voos) {
  voos_dia_ = std::move(voos);
  emit voos_dia_mudaram();
}

void Sessao::definir_briefing(site::Briefing briefing) {
  briefing_ = std::move(briefing);
  emit briefing_mudou();
}

void Sessao::acrescentar_aeroportos(const std::vector<site::Aeroporto>& lista) {
  for (const auto& a : lista) {
    // Tested before the assignment below inserts the code; a repeated airport updates its position
    // and city but is listed once.
    if (!aeroportos_info_.count(a.icao)) ordem_aeroportos_.push_back(a.icao);
    aeroportos_[a.icao] = {a.lat, a.lon};
    aeroportos_info_[a.icao] = a.cidade;
  }
  emit aeroportos_mudaram();
}

}  // namespace darevuze::ui
