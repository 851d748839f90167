// The flight lifecycle against a model: the pilot's and the world's commands in
// any order (RapidCheck draws them and shrinks a failing sequence to a short one,
// printed with the failure), the invariants checked after each command.
//
// Everything runs in lockstep on this thread, so that a sequence always does the
// same: background tasks wait until a command runs them (with the site's answer
// it picks), the site is a channel of this file, and each worker thread moves
// only when a command lets it, parking at every simulator read and at every
// upload the site holds back. RC_PARAMS (set by CMake) sets how many sequences.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flight/controle_voo.h"
#include "site/enderecos.h"
#include "site/mensagens.h"
#include "tests/comum/pasta_temporaria.h"

namespace darevuze::voo::modelo {
namespace {

namespace fs = std::filesystem;

enum class Tipo {
  // The pilot (blocked while a question is open).
  iniciar,  // a: which of the pilot's reservations
  encerrar,
  cancelar,
  fechar,  // the window closes; the next program start follows
  sair,
  entrar_outro,  // signed in as the other pilot (a sign-out first when signed in)
  mudar_endereco,
  cancelar_reserva,  // a: which reservation
  responder,         // a: 0 yes, 1 no (answers the open question)
  // The world.
  perfil,    // a profile reply: the resume check with the site's open flight
  resposta,  // a: which task waiting, b: the site's answer, drawn 0-5
  passo,     // a: steps of each worker free to move
  envios,    // a: the site's answer to uploads, drawn 0-5, or 6 held
  soltar,    // held uploads answered: a: 0 ok, 1 error
  travar,    // the flight's worker stops moving (stuck past the stop wait)
  destravar,
  falhar,   // the flight's worker: its next read fails
  liberar,  // every stuck worker let go: uploads answered ok, turnstiles open, a few steps
  bombear,
};

// The site's answer drawn 0-5: mostly ok (0), sometimes an error (1) or a 401 (2).
int desfecho(int sorteio) {
  return sorteio <= 3 ? 0 : sorteio - 3;
}

struct Comando {
  Tipo tipo = Tipo::bombear;
  int a = 0;
  int b = 0;
};

const char* nome(Tipo t) {
  switch (t) {
    case Tipo::iniciar:
      return "iniciar";
    case Tipo::encerrar:
      return "encerrar";
    case Tipo::cancelar:
      return "cancelar";
    case Tipo::fechar:
      return "fechar";
    case Tipo::sair:
      return "sair";
    case Tipo::entrar_outro:
      return "entrar_outro";
    case Tipo::mudar_endereco:
      return "mudar_endereco";
    case Tipo::cancelar_reserva:
      return "cancelar_reserva";
    case Tipo::responder:
      return "responder";
    case Tipo::perfil:
      return "perfil";
    case Tipo::resposta:
      return "resposta";
    case Tipo::passo:
      return "passo";
    case Tipo::envios:
      return "envios";
    case Tipo::soltar:
      return "soltar";
    case Tipo::travar:
      return "travar";
    case Tipo::destravar:
      return "destravar";
    case Tipo::falhar:
      return "falhar";
    case Tipo::liberar:
      return "liberar";
    case Tipo::bombear:
      return "bombear";
  }
  return "?";
}

void showValue(const Comando& c, std::ostream& os) {
  os << nome(c.tipo) << "(" << c.a << "," << c.b << ")";
}

rc::Gen<Comando> gen_comando() {
  auto com = [](Tipo t, int ate_a = 0, int ate_b = 0) {
    return rc::gen::map(
        rc::gen::pair(rc::gen::inRange(0, ate_a + 1), rc::gen::inRange(0, ate_b + 1)),
        [t](const std::pair<int, int>& p) {
          return Comando{t, p.first, p.second};
        });
  };
  return rc::gen::weightedOneOf<Comando>({
      {6, com(Tipo::iniciar, 1)},
      {3, com(Tipo::encerrar)},
      {2, com(Tipo::cancelar)},
      {1, com(Tipo::fechar)},
      {1, com(Tipo::sair)},
      {2, com(Tipo::entrar_outro)},
      {1, com(Tipo::mudar_endereco)},
      {2, com(Tipo::cancelar_reserva, 1)},
      {8, com(Tipo::responder, 1)},
      {2, com(Tipo::perfil)},
      {10, com(Tipo::resposta, 3, 5)},
      {10, com(Tipo::passo, 15)},
      {2, com(Tipo::envios, 6)},
      {2, com(Tipo::soltar, 5)},
      {1, com(Tipo::travar)},
      {1, com(Tipo::destravar)},
      {1, com(Tipo::falhar)},
      {1, com(Tipo::liberar)},
      {10, com(Tipo::bombear)},
  });
}

// Stretches of commands drawn whole, so that what the faults need comes often
// within a few hundred sequences: a flight that gets started, a worker stuck past
// the stop wait (kept, or held in an upload), a question or an end the pilot confirms, a
// stuck worker let go after it, and another pilot signed in after a refused key. Single commands
// stay the most common stretch, so any order remains possible.
rc::Gen<std::vector<Comando>> gen_trecho() {
  using V = std::vector<Comando>;
  auto um = rc::gen::map(gen_comando(), [](const Comando& c) { return V{c}; });
  auto voar = rc::gen::map(rc::gen::pair(rc::gen::inRange(0, 2), rc::gen::inRange(0, 16)),
                           [](const std::pair<int, int>& p) {
                             return V{{Tipo::iniciar, p.first},
                                      {Tipo::responder, 0},
                                      {Tipo::resposta, 0, 0},
                                      {Tipo::bombear},
                                      {Tipo::passo, p.second}};
                           });
  auto prender = rc::gen::element(V{{Tipo::travar}}, V{{Tipo::envios, 6}, {Tipo::passo, 8}});
  auto terminar = rc::gen::element(
      V{{Tipo::cancelar}, {Tipo::responder, 0}}, V{{Tipo::encerrar}, {Tipo::responder, 0}},
      V{{Tipo::encerrar}, {Tipo::responder, 0}, {Tipo::resposta, 0, 0}, {Tipo::bombear}});
  // A question confirmed: a start whose reply is still to come, a reservation's cancel.
  auto confirmar =
      rc::gen::map(rc::gen::pair(rc::gen::element(Tipo::iniciar, Tipo::cancelar_reserva),
                                 rc::gen::inRange(0, 2)),
                   [](const std::pair<Tipo, int>& p) {
                     return V{{p.first, p.second}, {Tipo::responder, 0}};
                   });
  // A task's reply refusing the key signs the pilot out, and the other pilot signs in.
  auto recusar = rc::gen::just(V{{Tipo::resposta, 0, 5}, {Tipo::bombear}, {Tipo::entrar_outro}});
  return rc::gen::weightedOneOf<V>(
      {{20, um}, {3, voar}, {2, prender}, {2, terminar}, {2, confirmar}, {1, recusar}});
}

// A sequence of stretches, flattened: what RapidCheck prints and runs.
rc::Gen<std::vector<Comando>> gen_sequencia() {
  return rc::gen::map(rc::gen::container<std::vector<std::vector<Comando>>>(gen_trecho()),
                      [](const std::vector<std::vector<Comando>>& trechos) {
                        std::vector<Comando> v;
                        for (const auto& t : trechos) v.insert(v.end(), t.begin(), t.end());
                        return v;
                      });
}

// A worker's turnstile: the worker parks at each read and at each held upload;
// the test lets it go one stretch at a time.
struct Catraca {
  std::mutex m;
  std::condition_variable cv;
  bool parado = false;    // waiting at a read or a connect
  bool liberar = false;   // let go once
  bool em_envio = false;  // waiting inside a held upload
  bool soltar_envio = false;
  int desfecho_envio = 0;
  bool travado = false;  // the model keeps it where it is
  bool falhar = false;   // its next read fails
  std::shared_ptr<Voo> voo;

  void estacionar() {
    std::unique_lock lk(m);
    parado = true;
    cv.notify_all();
    cv.wait(lk, [&] { return liberar; });
    liberar = false;
    parado = false;
  }
};

thread_local Catraca* catraca_da_thread = nullptr;

// The simulator: a parked aircraft at the gate, read when the test says.
class FonteModelo final : public fontes::Fonte {
 public:
  FonteModelo(std::shared_ptr<Catraca> c, std::shared_ptr<Catraca>* ultima)
      : c_(std::move(c)), ultima_(ultima) {}
  void conectar() override {
    catraca_da_thread = c_.get();
    c_->estacionar();
  }
  std::optional<rastreio::Amostra> ler() override {
    c_->estacionar();
    {
      std::lock_guard lk(c_->m);
      if (std::exchange(c_->falhar, false)) throw std::runtime_error("simulador fechado");
    }
    rastreio::Amostra a;
    a.lat = -23.43;
    a.lon = -46.47;
    a.no_chao = true;
    a.combustivel_kg = 5000;
    return a;
  }
  void desconectar() noexcept override {}
  // Asked once, while the worker is being built: the logbook's start follows at once.
  std::string nome_sim() const override {
    *ultima_ = c_;
    return "MSFS";
  }

 private:
  std::shared_ptr<Catraca> c_;
  std::shared_ptr<Catraca>* ultima_;
};

struct Chamada {
  std::string metodo, caminho, url, chave;
};

// Everything of one sequence. Workers may outlive a failed check: the world
// ends every one of them before it goes.
class Mundo : public AnfitriaoVoo, public DiarioVoo {
 public:
  Mundo() {
    const auto& antigos = site::SITES_ANTIGOS();
    urls_ = {"http://site.teste",
             antigos.empty() ? "http://outro.teste" : "https://razurad-virtual." + antigos[0]};
    canal_ = std::make_shared<const site::Canal>(
        [this](const site::Site& s, std::string_view m, std::string_view c,
               const std::optional<Json>& corpo) { return _site(s, m, c, corpo); });
    tabela_ = {{"SBGR", {-23.43, -46.47}}, {"SBRJ", {-22.91, -43.16}}};
    _entrar(0);
    _novo_controle();
  }

  // Brings every worker to its end; false when one would not end.
  bool encerrar() {
    _terminar_todos();
    for (auto& [id, c] : _catracas()) {
      std::lock_guard lk(c->m);
      if (c->voo && !c->voo->terminou()) return false;
    }
    return true;
  }

  ~Mundo() override {
    // A worker owns its source, which holds the turnstile, which names the worker.
    for (auto& [id, c] : _catracas()) {
      std::lock_guard lk(c->m);
      c->voo.reset();
    }
  }

  void rodar(std::vector<Comando> cmds) {
    cmds_ = std::move(cmds);
    while (cursor_ < cmds_.size() && violacoes_.empty()) {
      const Comando c = cmds_[cursor_++];
      _executar(c, false);
      _conferir();
    }
  }

  std::vector<std::string> violacoes_;
  // What the sequence reached, for the distribution RapidCheck prints.
  std::set<std::string> alcancado_;

  // ---- The host.
  std::shared_ptr<const site::Site> site() const override { return sessao_; }
  const Aeroportos& aeroportos() const override { return tabela_; }
  std::optional<site::Reserva> reserva_selecionada() const override { return reserva_; }
  std::string comentario() const override { return ""; }
  // The box's own event loop: the world goes on (the pump only when no handler
  // opened the box) until the pilot answers; the pilot can do nothing else.
  bool perguntar(const std::string&, bool) override {
    while (cursor_ < cmds_.size() && violacoes_.empty()) {
      const Comando c = cmds_[cursor_++];
      if (c.tipo == Tipo::responder) return c.a == 0;  // a: 0 yes, 1 no
      _executar(c, true);
      _conferir();
    }
    return false;  // Escape
  }
  void informar(const std::string&) override {}
  void erro(const std::string&) override {}
  void log(const std::string&) override {}
  void ir(const std::string&) override {}
  void conectar() override {}
  void botoes(const BotoesVoo&) override {}
  void voo_iniciado(const Json&) override {}
  void voo_encerrado() override {}
  std::string piloto() const override { return piloto_ == 0 ? "ZIV001" : "ZIV002"; }

  // ---- The logbook.
  void comecou(InicioDiario i) override {
    std::lock_guard lk(m_);
    if (ultima_fonte_) fonte_do_voo_[i.chave.voo_id] = std::exchange(ultima_fonte_, nullptr);
    auto& r = diario_[i.chave];
    alcancado_.insert(i.retomado ? "retomou" : "iniciou");
    if (i.retomado) {
      // The flight's calls from now on go out with the client that resumed it.
      if (sessao_ && voos_.count(i.chave.voo_id))
        voos_[i.chave.voo_id] = {sessao_->url(), sessao_->chave()};
      bool outro = false;
      for (const auto& [k, d] : diario_) outro |= k.voo_id == i.chave.voo_id && !(k == i.chave);
      if (r.registros == 0 && outro)
        _violar("a resumed flight keys the logbook by another address: " + i.chave.url + " " +
                i.chave.voo_id);
    } else {
      ++r.registros;
    }
    if (r.registros > 1) _violar("two logbook records for flight " + i.chave.voo_id);
  }
  void passo(const ChaveDiario&, PassoDiario) override {
    std::lock_guard lk(m_);
    alcancado_.insert("voou");
  }
  void relatorio(const ChaveDiario&, Json, double) override {}
  void resposta(const ChaveDiario& k, Json) override {
    std::lock_guard lk(m_);
    alcancado_.insert("avaliado");
    if (++diario_[k].respostas > 1) _violar("two grades in the logbook for " + k.voo_id);
  }
  void cancelado(const ChaveDiario& k) override {
    std::lock_guard lk(m_);
    alcancado_.insert("cancelado");
    if (++diario_[k].cancelados > 1) _violar("cancelled twice in the logbook: " + k.voo_id);
  }
  void nao_enviado(const ChaveDiario&) override {}

 private:
  struct Registro {
    int registros = 0, respostas = 0, cancelados = 0;
  };
  struct VooSite {
    std::string url, chave;
    bool aberto = true;
    int avaliado = 0;
  };

  // ---- The site.
  Json _site(const site::Site& s, std::string_view metodo, std::string_view caminho,
             const std::optional<Json>& corpo) {
    int desfecho = 0;
    Catraca* c = catraca_da_thread;
    if (c) {
      // A worker's upload: the site's current mood, or held until let go.
      std::unique_lock lk(c->m);
      if (envios_ == 6 && !tarefa_no_site_) {
        c->em_envio = true;
        c->cv.notify_all();
        c->cv.wait(lk, [&] { return c->soltar_envio || tarefa_no_site_; });
        // Let go by the test, or answered because a task waits for this upload.
        desfecho =
            voo::modelo::desfecho(c->soltar_envio ? c->desfecho_envio : envio_da_tarefa_.load());
        c->soltar_envio = false;
        c->em_envio = false;
      } else {
        desfecho = voo::modelo::desfecho(envios_);
      }
    } else {
      desfecho = desfecho_tarefa_;
    }
    std::lock_guard lk(m_);
    const std::string cam(caminho);
    const std::string prefixo = "/api/acars/";
    // A flight's own call: its own address and key.
    if (cam.rfind(prefixo, 0) == 0 && cam != "/api/acars/iniciar") {
      const auto barra = cam.find('/', prefixo.size());
      const std::string id = cam.substr(prefixo.size(), barra - prefixo.size());
      const auto it = voos_.find(id);
      if (it != voos_.end() && (it->second.url != s.url() || it->second.chave != s.chave()))
        _violar("a call of flight " + id + " (" + cam + ") with another client: " + s.url() + " " +
                s.chave());
      if (it != voos_.end() && cam.find("/cancelar") != std::string::npos && it->second.avaliado)
        _violar("cancel sent for flight " + id + ", already graded");
      if (it != voos_.end() && cam.find("/finalizar") != std::string::npos && desfecho == 0 &&
          ++it->second.avaliado > 1)
        _violar("flight " + id + " graded twice");
    }
    if (metodo == "DELETE" && cam.rfind("/api/acars/reservas/", 0) == 0 && controle_) {
      const CicloVoo& ciclo = controle_->ciclo();
      if (ciclo.ocupado() && site::texto_id(ciclo.reserva) == cam.substr(20))
        _violar("reservation " + cam.substr(20) + " cancelled while being flown");
    }
    if (desfecho == 1) throw site::ErroSite("site em manutenção", 500);
    if (desfecho == 2) throw site::ErroSite("Chave inválida.", 401);
    if (cam == "/api/acars/iniciar") {
      const std::string id = std::to_string(++ultimo_id_);
      voos_[id] = {s.url(), s.chave()};
      return Json{{"voo_id", ultimo_id_},
                  {"numero", "ZAV" + id},
                  {"origem", "SBGR"},
                  {"destino", "SBRJ"},
                  {"reserva_id", corpo ? (*corpo)["reserva_id"] : Json()}};
    }
    if (cam.find("/finalizar") != std::string::npos) {
      voos_[cam.substr(prefixo.size(), cam.find('/', prefixo.size()) - prefixo.size())].aberto =
          false;
      return Json{{"status", "aprovado"}, {"nota", 100}, {"observacoes", Json::array()}};
    }
    if (cam.find("/cancelar") != std::string::npos)
      voos_[cam.substr(prefixo.size(), cam.find('/', prefixo.size()) - prefixo.size())].aberto =
          false;
    return Json::object();
  }

  // The flight the site holds open for the signed-in key.
  std::optional<site::VooAberto> _aberto() {
    std::lock_guard lk(m_);
    if (!sessao_) return std::nullopt;
    std::optional<site::VooAberto> a;
    for (const auto& [id, v] : voos_)
      if (v.aberto && v.chave == sessao_->chave() && v.url == sessao_->url())
        a = site::VooAberto{Json(std::stoll(id))};
    return a;
  }

  // ---- Commands.
  void _executar(const Comando& c, bool em_caixa) {
    // A question is open: the pilot's clicks go nowhere.
    const bool do_piloto = c.tipo <= Tipo::responder;
    if (em_caixa && do_piloto) return;
    switch (c.tipo) {
      case Tipo::iniciar:
        reserva_ = _reserva(c.a);
        controle_->iniciar();
        break;
      case Tipo::encerrar:
        controle_->encerrar();
        break;
      case Tipo::cancelar:
        controle_->cancelar();
        break;
      case Tipo::fechar:
        _fechar();
        break;
      case Tipo::sair:
        // The shell's guard (App::sair_conta).
        if (!controle_->ciclo().ocupado()) sessao_.reset();
        break;
      case Tipo::entrar_outro:
        if (sessao_ && controle_->ciclo().ocupado()) break;
        _entrar(1 - piloto_);
        break;
      case Tipo::mudar_endereco:
        // The settings' guard (DialogoConfig::salvar).
        if (!sessao_ || controle_->ciclo().ocupado()) break;
        url_ = 1 - url_;
        _entrar(piloto_);
        break;
      case Tipo::cancelar_reserva:
        if (const auto r = _reserva(c.a)) controle_->cancelar_reserva(*r);
        break;
      case Tipo::responder:
        break;
      case Tipo::perfil:
        // The profile's handler runs the check, so the pump stalls under its box.
        if (sessao_ && !na_bomba_) {
          na_bomba_ = true;
          controle_->_verificar_voo_salvo(_aberto());
          na_bomba_ = false;
        }
        break;
      case Tipo::resposta:
        _responder(c.a, desfecho(c.b));
        break;
      case Tipo::passo:
        for (int i = 0; i <= c.a; ++i)
          for (auto& [id, cat] : _catracas()) _andar(*cat);
        break;
      case Tipo::envios:
        envios_ = c.a;
        break;
      case Tipo::soltar:
        _soltar_envios(c.a);
        break;
      case Tipo::travar:
      case Tipo::destravar:
      case Tipo::falhar:
        if (const auto cat = _catraca_do_voo()) {
          std::lock_guard lk(cat->m);
          if (c.tipo == Tipo::falhar)
            cat->falhar = true;
          else
            cat->travado = c.tipo == Tipo::travar;
        }
        if (c.tipo == Tipo::destravar)
          for (auto& [id, cat] : _catracas()) {
            std::lock_guard lk(cat->m);
            cat->travado = false;
          }
        break;
      case Tipo::liberar:
        for (auto& [id, cat] : _catracas()) {
          {
            std::lock_guard lk(cat->m);
            cat->travado = false;
          }
          _soltar(*cat, 0);
          for (int i = 0; i < 3; ++i) _andar(*cat);
        }
        break;
      case Tipo::bombear:
        _bombear();
        break;
    }
  }

  std::optional<site::Reserva> _reserva(int i) const {
    if (!sessao_) return std::nullopt;
    site::Reserva r;
    r.id = piloto_ * 100 + 1 + i;
    r.numero = "ZAV" + std::to_string(r.id.get<int>());
    r.origem = "SBGR";
    r.destino = "SBRJ";
    r.matricula = "PR-ZVA";
    return r;
  }

  void _entrar(int piloto) {
    piloto_ = piloto;
    sessao_ = std::make_shared<const site::Site>(urls_[url_], piloto == 0 ? "chave-a" : "chave-b",
                                                 25.0, canal_);
  }

  void _novo_controle() {
    tarefas_ = std::make_unique<Tarefas>(
        [this](std::function<void()> corpo) { pendentes_.push_back(std::move(corpo)); });
    OpcoesControle o;
    o.relogio = relogio_;
    o.arq_voo = arq_;
    o.diario = std::shared_ptr<DiarioVoo>(this, [](DiarioVoo*) {});
    o.simulador = [this]() -> std::unique_ptr<fontes::Fonte> {
      auto c = std::make_shared<Catraca>();
      {
        std::lock_guard lk(m_);
        todas_.push_back(c);
      }
      return std::make_unique<FonteModelo>(std::move(c), &ultima_fonte_);
    };
    o.esperar_fim = [this](Voo& w, double) { return _esperar_fim(w); };
    controle_ = std::make_unique<ControleVoo>(*this, *tarefas_, o);
    controle_->ao_mudar([this, anterior = CicloVoo{}](const CicloVoo& c) mutable {
      if (c.estado == EstadoVoo::iniciando && anterior.estado != EstadoVoo::sem_voo)
        _violar("a start while a flight is starting or flying");
      // Sent or cancelled: the flight has ended here, whatever the site heard.
      if (c.estado == EstadoVoo::sem_voo && !anterior.voo_id.is_null())
        encerrados_.insert(site::texto_id(anterior.voo_id));
      anterior = c;
    });
  }

  // The window closes; the next program start opens on the same files.
  void _fechar() {
    const auto w = controle_->voo();
    if (!controle_->fechar()) return;
    if (w) {
      fechado_ = w->chave_diario.voo_id;
      std::error_code ec;
      if (fs::exists(arq_, ec)) {
        conteudo_fechado_ = _ler(arq_);
        if (!Json::accept(*conteudo_fechado_))
          _violar("the resume file kept at close does not parse");
      } else {
        conteudo_fechado_.reset();
      }
    }
    // The old process's tasks die with it; its workers may linger, stuck.
    pendentes_.clear();
    controle_.reset();
    _novo_controle();
  }

  // The site answers the uploads it held back.
  void _soltar_envios(int desfecho) {
    for (auto& [id, cat] : _catracas()) _soltar(*cat, desfecho);
  }

  // A held upload answered; back once the worker has taken the answer and
  // parked again, held again, or ended.
  void _soltar(Catraca& c, int desfecho) {
    {
      std::unique_lock lk(c.m);
      if (!c.em_envio) return;
      c.desfecho_envio = desfecho;
      c.soltar_envio = true;
      c.cv.notify_all();
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (c.soltar_envio && std::chrono::steady_clock::now() < limite)
        c.cv.wait_for(lk, std::chrono::milliseconds(1));
    }
    _esperar_parada(c);
  }

  void _responder(int qual, int desfecho) {
    if (pendentes_.empty()) return;
    // A task's uploads wait for the worker's upload under way (the upload lock):
    // the site answers that one first, as it would while the task waits.
    _soltar_envios(desfecho == 0 ? 0 : 4);
    const auto i = static_cast<std::size_t>(qual) % pendentes_.size();
    auto corpo = std::move(pendentes_[i]);
    pendentes_.erase(pendentes_.begin() + static_cast<std::ptrdiff_t>(i));
    desfecho_tarefa_ = desfecho;
    // The finishing task uploads too, after the worker's upload under way (the
    // upload lock): while the task runs here, no upload of a worker waits for the
    // test, or the task would wait for it for ever.
    _site_responde_envios(true, desfecho == 0 ? 0 : 4);
    corpo();
    _site_responde_envios(false, 0);
    desfecho_tarefa_ = 0;
  }

  void _site_responde_envios(bool sim, int desfecho) {
    for (auto& [id, cat] : _catracas()) {
      std::lock_guard lk(cat->m);
      tarefa_no_site_ = sim;
      envio_da_tarefa_ = desfecho;
      cat->cv.notify_all();
    }
    tarefa_no_site_ = sim;
  }

  void _bombear() {
    // The pump stalls under a box a handler opened.
    if (na_bomba_) return;
    na_bomba_ = true;
    tarefas_->bombear(
        [this](ResultadoTarefa& r) {
          if (r.ok) {
            r.sucesso();
            return;
          }
          if (r.falha) r.falha();
          // A refused key signs the pilot out (App::_tratar).
          if (r.codigo == 401 && sessao_) sessao_.reset();
        },
        [this]() -> std::shared_ptr<FilaMensagens> {
          return controle_->voo() ? controle_->voo()->saida : nullptr;
        },
        [](const Mensagem&) {}, [](const std::string&) {});
    na_bomba_ = false;
  }

  // ---- Workers.
  // Every worker's, the stuck one a resume took the place of included.
  std::vector<std::pair<int, std::shared_ptr<Catraca>>> _catracas() {
    std::lock_guard lk(m_);
    std::vector<std::pair<int, std::shared_ptr<Catraca>>> v;
    for (const auto& c : todas_) v.emplace_back(0, c);
    return v;
  }
  std::shared_ptr<Catraca> _catraca_do_voo() {
    const auto w = controle_->voo();
    if (!w) return nullptr;
    std::lock_guard lk(m_);
    const auto it = fonte_do_voo_.find(w->chave_diario.voo_id);
    return it == fonte_do_voo_.end() ? nullptr : it->second;
  }
  std::shared_ptr<Catraca> _catraca(const Voo& w) {
    std::lock_guard lk(m_);
    const auto it = fonte_do_voo_.find(w.chave_diario.voo_id);
    return it == fonte_do_voo_.end() ? nullptr : it->second;
  }

  // Until the worker parks again, waits in a held upload, or has ended.
  void _esperar_parada(Catraca& c) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::unique_lock lk(c.m);
    while (!((c.parado && !c.liberar) || c.em_envio || (c.voo && c.voo->terminou()))) {
      if (std::chrono::steady_clock::now() > limite) {
        _violar("a worker neither parked nor ended");
        return;
      }
      c.cv.wait_for(lk, std::chrono::milliseconds(1));
    }
  }

  // One stretch of a worker: from its park to the next one.
  void _andar(Catraca& c, bool tambem_travado = false) {
    {
      // A source no worker was built around (its start failed) never moves.
      std::lock_guard lk(c.m);
      if (!c.voo) return;
    }
    // A worker just started may not have come to its first park yet.
    _esperar_parada(c);
    {
      std::lock_guard lk(c.m);
      if (!c.parado || c.liberar || (c.travado && !tambem_travado)) return;
      c.liberar = true;
    }
    c.cv.notify_all();
    _esperar_parada(c);
  }

  // The stop wait: a stopped worker goes on to its end unless it is stuck, held
  // in an upload or kept by the model.
  bool _esperar_fim(Voo& w) {
    const auto c = _catraca(w);
    if (!c) return w.terminou() || !w.iniciado();
    {
      std::lock_guard lk(c->m);
      if (!c->voo) c->voo = w.shared_from_this();
    }
    _esperar_parada(*c);
    for (int i = 0; i < 100 && !w.terminou(); ++i) {
      {
        std::lock_guard lk(c->m);
        if (c->travado || c->em_envio || !c->parado) break;
      }
      _andar(*c);
    }
    return w.terminou();
  }

  void _terminar_todos() {
    if (controle_ && controle_->voo())
      if (const auto c = _catraca(*controle_->voo())) {
        std::lock_guard lk(c->m);
        if (!c->voo) c->voo = controle_->voo();
      }
    for (auto& [id, c] : _catracas()) {
      std::shared_ptr<Voo> w;
      {
        std::lock_guard lk(c->m);
        w = c->voo;
      }
      if (w) w->parar.definir();
    }
    if (controle_ && controle_->voo()) controle_->voo()->parar.definir();
    for (int volta = 0; volta < 200; ++volta) {
      bool todos = true;
      for (auto& [id, c] : _catracas()) {
        {
          std::unique_lock lk(c->m);
          // Never built into a worker, or already ended.
          if (!c->voo || c->voo->terminou()) continue;
          todos = false;
          if (c->em_envio) {
            lk.unlock();
            _soltar(*c, 0);
            continue;
          }
        }
        _andar(*c, true);
      }
      if (todos) break;
    }
    controle_.reset();
  }

  // ---- Invariants after each command.
  void _conferir() {
    const auto w = controle_->voo();
    if (w) {
      const auto c = _catraca(*w);
      if (c) {
        std::lock_guard lk(c->m);
        if (!c->voo) c->voo = w;
      }
      if (fechado_ == w->chave_diario.voo_id) fechado_.reset();  // resumed
    }
    int vivos = 0;
    for (auto& [id, c] : _catracas()) {
      std::lock_guard lk(c->m);
      if (c->voo && !c->voo->parar.definida()) ++vivos;
    }
    if (vivos > 1) _violar("two workers flying");
    const EstadoVoo e = controle_->estado();
    if ((e == EstadoVoo::sem_voo || e == EstadoVoo::iniciando) && (w || vivos > 0))
      _violar("a worker flies while the window has no flight");

    std::error_code ec;
    if (!fs::exists(arq_, ec)) return;
    const std::string texto = _ler(arq_);
    const Json reg = Json::parse(texto, nullptr, false);
    if (!reg.is_object() || !reg.contains("info")) {
      _violar("the resume file does not parse");
      return;
    }
    const std::string id = site::texto_id(reg["info"].value("voo_id", Json()));
    {
      std::lock_guard lk(m_);
      const auto it = voos_.find(id);
      if (it != voos_.end() && !it->second.aberto && !(w && w->chave_diario.voo_id == id))
        _violar("the resume file of flight " + id + ", sent or cancelled, is back");
    }
    if (encerrados_.count(id) && !(w && w->chave_diario.voo_id == id))
      _violar("the resume file of flight " + id + ", ended here, is back");
    if (fechado_ && *fechado_ == id && conteudo_fechado_ && texto != *conteudo_fechado_)
      _violar("the resume file of flight " + id + " changed after the close");
  }

  static std::string _ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  void _violar(const std::string& o_que) { violacoes_.push_back(o_que); }

  darevuze::teste::PastaTemporaria pasta_;
  const fs::path arq_ = pasta_.caminho() / "voo_em_andamento.json";
  // Lives as long as the process: a worker reads it to its last line.
  const RelogioVirtual* relogio_ = [] {
    static auto* const todos = new std::vector<std::unique_ptr<RelogioVirtual>>;
    return todos->emplace_back(std::make_unique<RelogioVirtual>()).get();
  }();
  std::vector<std::string> urls_;
  int url_ = 0;
  int piloto_ = 0;
  std::shared_ptr<const site::Canal> canal_;
  std::shared_ptr<const site::Site> sessao_;
  Aeroportos tabela_;
  std::optional<site::Reserva> reserva_;
  std::vector<Comando> cmds_;
  std::size_t cursor_ = 0;
  bool na_bomba_ = false;
  std::unique_ptr<Tarefas> tarefas_;
  std::deque<std::function<void()>> pendentes_;
  std::unique_ptr<ControleVoo> controle_;
  int desfecho_tarefa_ = 0;
  int envios_ = 0;
  // A task runs on this thread: held uploads are answered with envio_da_tarefa_.
  std::atomic<bool> tarefa_no_site_{false};
  std::atomic<int> envio_da_tarefa_{0};

  std::mutex m_;  // the site and the logbook are called from worker threads too
  std::map<std::string, VooSite> voos_;
  long long ultimo_id_ = 0;
  std::map<ChaveDiario, Registro> diario_;
  std::shared_ptr<Catraca> ultima_fonte_;
  std::map<std::string, std::shared_ptr<Catraca>> fonte_do_voo_;
  std::vector<std::shared_ptr<Catraca>> todas_;
  std::optional<std::string> fechado_;
  std::optional<std::string> conteudo_fechado_;
  // Flights this window has ended (sent or cancelled), by id.
  std::set<std::string> encerrados_;
};

RC_GTEST_PROP(ModeloCiclo, InvariantesEmQualquerOrdem, ()) {
  const auto cmds = *gen_sequencia();
  auto dono = std::make_unique<Mundo>();
  Mundo& mundo = *dono;
  mundo.rodar(cmds);
  if (!mundo.encerrar()) {
    // Its worker still runs: the world it uses stays, reachable, to the end.
    static auto* const presos = new std::vector<std::unique_ptr<Mundo>>;
    presos->push_back(std::move(dono));
    RC_FAIL("a stopped worker did not end");
  }
  RC_TAG(std::vector<std::string>(mundo.alcancado_.begin(), mundo.alcancado_.end()));
  if (!mundo.violacoes_.empty()) RC_FAIL(mundo.violacoes_.front());
}

}  // namespace
}  // namespace darevuze::voo::modelo
