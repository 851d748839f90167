// The flight lifecycle against a model: the pilot's and the world's commands in
// any order (RapidCheck draws them and shrinks a failing sequence to a short one,
// printed with the failure), the invariants checked after each command.
//
// Everything runs in lockstep on this thread, so that a sequence always does the
// same: background tasks wait until a command runs them (with the site's answer
// it picks), the site is a channel of this file, and each worker thread moves
// only when a command lets it, parking at every simulator read and at every
// upload the site holds back. RC_PARAMS (set by CMake) sets how many sequences
// and the seed.
//
// The aircraft flies the test flight to the gate, a few seconds of it per read.
// The site reads every body: each upload must continue what it holds of the
// flight's positions and events, each report must be the flight's own and come
// from a send the pilot asked for, each call must keep the worker's cadences.
// The disk, the clock and a second copy of the program are commands too.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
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

#include "base/copia_unica.h"
#include "flight/controle_voo.h"
#include "site/enderecos.h"
#include "site/mensagens.h"
#include "site/pastas.h"
#include "tests/comum/pasta_temporaria.h"
#include "tracker/rastreador.h"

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
  segunda_copia,  // a second program opened on the same folder
  perfil,         // a profile reply, the resume check: a: the site's open flight (see _aberto)
  resposta,       // a: which task waiting, b: the site's answer, drawn 0-8
  passo,          // a: steps of each worker free to move
  chegar,         // the flight's worker moves until its aircraft is at the gate
  envios,         // a: the site's answer to uploads, drawn 0-8, or RETIDO
  soltar,         // held uploads answered: a: drawn 0-8
  travar,         // the flight's worker stops moving (stuck past the stop wait)
  destravar,
  falhar,   // the flight's worker: its next read fails
  lento,    // the flight's worker: its next read takes a long time (a: which)
  relogio,  // the wall clock steps (a: which), as a time sync would
  disco,    // a: 0 the disk heals, else a fault (DiscoModelo::Falha)
  liberar,  // every stuck worker let go: uploads answered ok, turnstiles open, a few steps
  bombear,
};

// The site's answer drawn 0-8: mostly ok (0), sometimes an error (1), a 401 (2),
// another 4xx (3), a time-out (4) or a reply the client cannot read (5).
int desfecho(int sorteio) {
  return sorteio <= 3 ? 0 : sorteio - 3;
}
// Uploads held until the test lets them go.
constexpr int RETIDO = 9;
// Seconds a slow read takes; wall-clock steps.
constexpr double LENTIDAO_S[] = {2, 15, 45};
constexpr double SALTO_S[] = {-3600, -30, -5, 5, 30, 3600};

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
    case Tipo::segunda_copia:
      return "segunda_copia";
    case Tipo::responder:
      return "responder";
    case Tipo::perfil:
      return "perfil";
    case Tipo::resposta:
      return "resposta";
    case Tipo::passo:
      return "passo";
    case Tipo::chegar:
      return "chegar";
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
    case Tipo::lento:
      return "lento";
    case Tipo::relogio:
      return "relogio";
    case Tipo::disco:
      return "disco";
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
      {6, com(Tipo::iniciar, 1)},     {3, com(Tipo::encerrar)},
      {2, com(Tipo::cancelar)},       {1, com(Tipo::fechar)},
      {1, com(Tipo::sair)},           {2, com(Tipo::entrar_outro)},
      {1, com(Tipo::mudar_endereco)}, {2, com(Tipo::cancelar_reserva, 1)},
      {1, com(Tipo::segunda_copia)},  {8, com(Tipo::responder, 1)},
      {3, com(Tipo::perfil, 3)},      {10, com(Tipo::resposta, 3, 8)},
      {10, com(Tipo::passo, 15)},     {2, com(Tipo::chegar)},
      {2, com(Tipo::envios, RETIDO)}, {2, com(Tipo::soltar, 8)},
      {1, com(Tipo::travar)},         {1, com(Tipo::destravar)},
      {1, com(Tipo::falhar)},         {2, com(Tipo::lento, 2)},
      {2, com(Tipo::relogio, 5)},     {2, com(Tipo::disco, 3)},
      {1, com(Tipo::liberar)},        {10, com(Tipo::bombear)},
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
  auto prender = rc::gen::element(V{{Tipo::travar}}, V{{Tipo::envios, RETIDO}, {Tipo::passo, 8}});
  // A flight flown to the gate and sent without a question, or closed there and
  // offered again at the next start.
  auto chegada = rc::gen::map(
      rc::gen::pair(rc::gen::inRange(0, 2), rc::gen::inRange(0, 3)),
      [](const std::pair<int, int>& p) {
        V v{{Tipo::iniciar, p.first},
            {Tipo::responder, 0},
            {Tipo::resposta, 0, 0},
            {Tipo::bombear},
            {Tipo::chegar}};
        if (p.second == 0)
          v.insert(v.end(), {{Tipo::fechar}, {Tipo::responder, 0}, {Tipo::perfil, 0}});
        else
          v.insert(v.end(),
                   {{Tipo::encerrar}, {Tipo::resposta, 0, p.second == 1 ? 0 : 7}, {Tipo::bombear}});
        return v;
      });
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
  // The program closed and opened again, maybe on another account, another
  // address or a damaged resume file, and the site's word on the open flight.
  auto reabrir = rc::gen::map(rc::gen::pair(rc::gen::inRange(0, 4), rc::gen::inRange(0, 4)),
                              [](const std::pair<int, int>& p) {
                                V v{{Tipo::fechar}, {Tipo::responder, 0}};
                                if (p.first == 1) v.push_back({Tipo::entrar_outro});
                                if (p.first == 2) v.push_back({Tipo::mudar_endereco});
                                if (p.first == 3) v.push_back({Tipo::disco, 3});
                                v.push_back({Tipo::perfil, p.second});
                                return v;
                              });
  // A flight flown on the airline's former address, closed, and the program
  // opened again on the official one.
  auto antigo = rc::gen::map(rc::gen::inRange(0, 16), [](int passos) {
    return V{{Tipo::mudar_endereco}, {Tipo::iniciar, 0},   {Tipo::responder, 0},
             {Tipo::resposta, 0, 0}, {Tipo::bombear},      {Tipo::passo, passos},
             {Tipo::fechar},         {Tipo::responder, 0}, {Tipo::mudar_endereco},
             {Tipo::perfil, 0}};
  });
  // Slow reads: the tracker's clock falls behind the worker's, and uploads
  // find nothing new (keep-alives), which the site then refuses.
  auto devagar = rc::gen::map(rc::gen::inRange(4, 9), [](int envio) {
    return V{{Tipo::envios, 0},     {Tipo::lento, 2},  {Tipo::passo, 0},
             {Tipo::envios, envio}, {Tipo::lento, 2},  {Tipo::passo, 0},
             {Tipo::passo, 0},      {Tipo::envios, 0}, {Tipo::passo, 3}};
  });
  // A task's reply refusing the key signs the pilot out, and the other pilot signs in.
  auto recusar = rc::gen::just(V{{Tipo::resposta, 0, 5}, {Tipo::bombear}, {Tipo::entrar_outro}});
  return rc::gen::weightedOneOf<V>({{20, um},
                                    {3, voar},
                                    {2, chegada},
                                    {1, reabrir},
                                    {1, antigo},
                                    {1, devagar},
                                    {2, prender},
                                    {2, terminar},
                                    {2, confirmar},
                                    {1, recusar}});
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
  double atraso = 0;     // its next read takes this long
  // Of the program closed since: its uploads never reach the site.
  bool morto = false;
  std::shared_ptr<Voo> voo;

  // The aircraft: seconds into the test flight, reads since the last connect.
  double t_voo = 0;
  int desde_conexao = 0;
  // The last read: its monotonic time, and whether the worker tracked it.
  double t_leitura = 0;
  bool rastreada = false;
  // The cadences as the worker must keep them: the last upload that counted
  // (after a failure, set so that the next falls due 10 s later) and the last
  // save, both on the monotonic clock; whether the worker uploaded in this cycle.
  double ult_envio = -std::numeric_limits<double>::infinity();
  double ult_salvo = -std::numeric_limits<double>::infinity();
  bool enviou_no_ciclo = false;
  bool envio_devido = false, salvar_devido = false;  // at the last read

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

// Seconds of the test flight each read moves it: gate to gate in some 60 reads.
constexpr double SEGUNDOS_POR_LEITURA = 4;

// The simulator: the test flight between the two airports, one read at a time
// when the test says; a resumed flight's aircraft goes on from where it was.
class FonteModelo final : public fontes::Fonte {
 public:
  FonteModelo(std::shared_ptr<Catraca> c, std::shared_ptr<Catraca>* ultima, const Relogio& rel)
      : c_(std::move(c)),
        ultima_(ultima),
        rel_(static_cast<const RelogioVirtual&>(rel)),
        voo_({-23.43, -46.47}, {-22.91, -43.16}, 24000, 240, false, rel) {}
  void conectar() override {
    catraca_da_thread = c_.get();
    c_->estacionar();
    std::lock_guard lk(c_->m);
    c_->desde_conexao = 0;
  }
  std::optional<rastreio::Amostra> ler() override {
    c_->estacionar();
    std::lock_guard lk(c_->m);
    c_->rastreada = false;
    if (std::exchange(c_->falhar, false)) throw std::runtime_error("simulador fechado");
    if (const double s = std::exchange(c_->atraso, 0)) rel_.avancar(s);
    c_->t_leitura = rel_.monotono();
    c_->rastreada = ++c_->desde_conexao > AQUECIMENTO;
    c_->envio_devido = c_->t_leitura - c_->ult_envio >= ENVIO_S;
    c_->salvar_devido = c_->t_leitura - c_->ult_salvo >= SALVAR_S;
    const double t = c_->t_voo;
    c_->t_voo += SEGUNDOS_POR_LEITURA;
    return voo_.ler_em(t);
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
  const RelogioVirtual& rel_;
  fontes::FonteTeste voo_;
};

// The pilot's folder as the disk keeps it, and the faults the model puts in it.
// They come from outside the writer: a folder in the resume file's place (every
// save fails, the file can be neither read nor deleted), a file size limit on
// the process (a full disk: the write fails part-way), the file's bytes cut
// short (an unreadable resume file). A fault seam inside the writer can stand in
// for all three here without touching the commands.
class DiscoModelo {
 public:
  enum class Falha { nenhuma, pasta_no_lugar, cheio, danificar };

  explicit DiscoModelo(fs::path arquivo) : arq_(std::move(arquivo)) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, never kills
    getrlimit(RLIMIT_FSIZE, &limite_);
  }
  ~DiscoModelo() { curar(); }
  DiscoModelo(const DiscoModelo&) = delete;
  DiscoModelo& operator=(const DiscoModelo&) = delete;

  void aplicar(Falha f) {
    curar();
    std::error_code ec;
    switch (f) {
      case Falha::nenhuma:
        break;
      case Falha::pasta_no_lugar:
        fs::remove(arq_, ec);
        fs::create_directories(arq_ / "ocupado", ec);
        falha_ = f;
        break;
      case Falha::cheio: {
        rlimit r = limite_;
        r.rlim_cur = 64;  // room for a lock file's process number, not for a record
        setrlimit(RLIMIT_FSIZE, &r);
        falha_ = f;
        break;
      }
      case Falha::danificar:
        // At once, like a sector lost: the program sees it at its next read.
        if (fs::is_regular_file(arq_, ec)) {
          std::string t = ler(arq_);
          t.resize(t.size() / 2);
          std::ofstream(arq_, std::ios::binary | std::ios::trunc) << t;
          danificado = t;
        }
        break;
    }
  }
  void curar() {
    std::error_code ec;
    if (falha_ == Falha::pasta_no_lugar) fs::remove_all(arq_, ec);
    if (falha_ == Falha::cheio) setrlimit(RLIMIT_FSIZE, &limite_);
    falha_ = Falha::nenhuma;
  }
  // The resume file as the program would find it: its text, when it is a file.
  std::optional<std::string> arquivo() const {
    std::error_code ec;
    if (!fs::is_regular_file(arq_, ec)) return std::nullopt;
    return ler(arq_);
  }

  static std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The bytes `danificar` left; a file holding them is not the program's fault.
  std::optional<std::string> danificado;

 private:
  fs::path arq_;
  rlimit limite_{};
  Falha falha_ = Falha::nenhuma;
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
    canal_ = std::make_shared<const site::Canal>([this](const site::Site& s, std::string_view m,
                                                        std::string_view c,
                                                        const std::optional<Json>& corpo) {
      if (catraca_da_thread) return _site(s, m, c, corpo);
      // A task's call: the status its result must carry, when it is the last.
      codigo_tarefa_.reset();
      try {
        return _site(s, m, c, corpo);
      } catch (const site::ErroSite& e) {
        codigo_tarefa_ = e.codigo;
        throw;
      }
    });
    tabela_ = {{"SBGR", {-23.43, -46.47}}, {"SBRJ", {-22.91, -43.16}}};
    _entrar(0);
    _abrir_programa();
  }

  // Brings every worker to its end; false when one would not end.
  bool encerrar() {
    // The file size limit is the whole process's: off before anything is printed.
    disco_.curar();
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
    _epilogo();
  }

  // Whatever happened, once the site and the disk are well again the pilot can
  // still send the flight in progress, or else cancel it.
  void _epilogo() {
    if (!violacoes_.empty()) return;
    epilogo_ = true;
    disco_.curar();
    envios_ = 0;
    for (auto& [id, cat] : _catracas()) {
      {
        std::lock_guard lk(cat->m);
        cat->travado = false;
      }
      _soltar(*cat, 0);
    }
    auto responder_tudo = [&] {
      for (int i = 0; i < 50 && (!pendentes_.empty() || tarefas_->em_curso() > 0); ++i) {
        if (!pendentes_.empty()) _responder(0, 0);
        _bombear();
        _conferir();
      }
    };
    responder_tudo();
    const auto w = controle_->voo();
    if (!w || !violacoes_.empty()) return;
    const std::string id = w->chave_diario.voo_id;
    controle_->encerrar();
    responder_tudo();
    if (!controle_->voo()) {
      std::lock_guard lk(m_);
      if (voos_.count(id) && voos_[id].avaliado == 0 && !voos_[id].nota_perdida && voos_[id].aberto)
        _violar("flight " + id + " ended at the end without its grade");
      return;
    }
    bool aberto = false;
    {
      std::lock_guard lk(m_);
      aberto = voos_.count(id) && voos_[id].aberto;
    }
    if (aberto)
      _violar("flight " + id + " could not be sent again at the end (state " +
              std::to_string(static_cast<int>(controle_->estado())) + ")");
    controle_->cancelar();
    responder_tudo();
    if (controle_->voo()) _violar("flight " + id + " could not be cancelled at the end");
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
  bool perguntar(const std::string& texto, bool) override {
    if (texto.rfind("Há um voo salvo", 0) == 0) {
      oferecido_ = true;
      alcancado_.insert("oferecido");
    }
    if (epilogo_) return true;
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
    if (ultima_fonte_) {
      // A resumed flight's aircraft is where the flight's last source left it.
      auto& antes = fonte_do_voo_[i.chave.voo_id];
      if (antes && i.retomado) {
        double t = 0;
        {
          std::lock_guard la(antes->m);
          t = antes->t_voo;
        }
        std::lock_guard ln(ultima_fonte_->m);
        ultima_fonte_->t_voo = t;
      }
      antes = std::exchange(ultima_fonte_, nullptr);
    }
    if (i.retomado && voos_.count(i.chave.voo_id)) {
      // What the record counts as accepted: the next upload starts there.
      auto& v = voos_[i.chave.voo_id];
      v.retomado = true;
      const Json reg = Json::parse(disco_.arquivo().value_or(""), nullptr, false);
      v.desde_pos = reg.is_object() ? reg.value("enviados_pos", 0) : 0;
      v.desde_ev = reg.is_object() ? reg.value("enviados_ev", 0) : 0;
    }
    auto& r = diario_[i.chave];
    alcancado_.insert(i.retomado ? "retomou" : "iniciou");
    if (i.retomado) {
      // The flight's calls from now on go out with the client that resumed it.
      if (sessao_ && voos_.count(i.chave.voo_id)) {
        voos_[i.chave.voo_id].url = sessao_->url();
        voos_[i.chave.voo_id].chave = sessao_->chave();
      }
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
    if (voos_.count(k.voo_id)) ++voos_[k.voo_id].cancelamentos_pedidos;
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
    int avaliado = 0;  // grades the client received
    // What the site accepted of the flight's lists, in order, as JSON.
    std::vector<Json> posicoes, eventos;
    // Resumed since its last accepted upload: the next may send again what the
    // resume file still counted as unsent.
    bool retomado = false;
    size_t desde_pos = 0, desde_ev = 0;  // the resumed record's counters
    // Calls the pilot asked for (sends, cancels) and calls that came.
    int relatorios = 0, cancelamentos = 0;
    int relatorios_pedidos = 0, cancelamentos_pedidos = 0;
    // The last upload's answer was an acceptance.
    bool ultimo_envio_aceito = false;
    bool nota_perdida = false;  // graded, the reply unreadable
  };

  // ---- The site.
  Json _site(const site::Site& s, std::string_view metodo, std::string_view caminho,
             const std::optional<Json>& corpo) {
    int desfecho = 0;
    Catraca* c = catraca_da_thread;
    if (c) {
      // A worker's upload: the site's current mood, or held until let go.
      std::unique_lock lk(c->m);
      if (envios_ == RETIDO && !tarefa_no_site_) {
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
      // The program this worker belonged to has ended: its calls go nowhere.
      if (c->morto) throw site::ErroSite("Sem conexão com o site (processo encerrado)");
    } else {
      desfecho = desfecho_tarefa_;
    }
    std::lock_guard lk(m_);
    const std::string cam(caminho);
    const std::string prefixo = "/api/acars/";
    std::string id;
    VooSite* v = nullptr;
    // A flight's own call: its own address and key.
    if (cam.rfind(prefixo, 0) == 0 && cam != "/api/acars/iniciar") {
      const auto barra = cam.find('/', prefixo.size());
      id = cam.substr(prefixo.size(), barra - prefixo.size());
      const auto it = voos_.find(id);
      if (it != voos_.end()) v = &it->second;
      if (v && (v->url != s.url() || v->chave != s.chave()))
        _violar("a call of flight " + id + " (" + cam + ") with another client: " + s.url() + " " +
                s.chave());
      if (v && cam.find("/cancelar") != std::string::npos) {
        if (v->avaliado) _violar("cancel sent for flight " + id + ", already graded");
        if (++v->cancelamentos > v->cancelamentos_pedidos)
          _violar("a cancel of flight " + id + " the pilot did not ask for");
      }
      if (v && cam.find("/finalizar") != std::string::npos) {
        if (v->avaliado) _violar("a report of flight " + id + " after its grade came back");
        if (++v->relatorios > v->relatorios_pedidos)
          _violar("a report of flight " + id + " the pilot did not send (" +
                  std::to_string(v->relatorios) + " reports, " +
                  std::to_string(v->relatorios_pedidos) + " sends)");
      }
    }
    if (cam == "/api/acars/iniciar" && ++inicios_ > inicios_pedidos_)
      _violar("a start the pilot did not ask for");
    if (metodo == "DELETE" && cam.rfind("/api/acars/reservas/", 0) == 0 && controle_) {
      const CicloVoo& ciclo = controle_->ciclo();
      if (ciclo.ocupado() && site::texto_id(ciclo.reserva) == cam.substr(20))
        _violar("reservation " + cam.substr(20) + " cancelled while being flown");
    }
    const bool envio = v && cam.find("/posicao") != std::string::npos;
    // The upload's cadence, as the worker keeps it: set from the answer.
    Catraca* cat = c ? c : (envio ? _catraca_de(id) : nullptr);
    const bool vazio =
        envio && corpo && (*corpo)["posicoes"].empty() && (*corpo)["eventos"].empty();
    auto cadencia = [&](bool aceito) {
      if (!cat) return;
      std::lock_guard lc(cat->m);
      if (aceito)
        cat->ult_envio = relogio_->monotono();
      else if (!vazio)
        cat->ult_envio = relogio_->monotono() - ENVIO_S + 10;
    };
    if (envio && c) {
      // Only when due: 30 s after the last upload that counted, 10 s after a failure.
      if (c->t_leitura - c->ult_envio < ENVIO_S)
        _violar("an upload of flight " + id + " " + std::to_string(c->t_leitura - c->ult_envio) +
                " s after the last one");
      c->enviou_no_ciclo = true;
    }
    if (desfecho == 1 || desfecho == 4 || (desfecho == 5 && envio)) {
      if (envio) v->ultimo_envio_aceito = false;
      cadencia(false);
    }
    if (desfecho == 1) throw site::ErroSite("site em manutenção", 500);
    if (desfecho == 2) {
      if (envio) v->ultimo_envio_aceito = false;
      cadencia(false);
      throw site::ErroSite("Chave inválida.", 401);
    }
    if (desfecho == 3) {
      if (envio) v->ultimo_envio_aceito = false;
      cadencia(false);
      throw site::ErroSite("Pedido recusado pelo site.", 422);
    }
    if (desfecho == 4) throw site::ErroSite("Tempo esgotado esperando o site");
    if (envio && desfecho == 5) throw site::ErroSite("resposta do site ilegível");
    // A flight the site has closed takes nothing more.
    if (v && !v->aberto) {
      if (envio) v->ultimo_envio_aceito = false;
      cadencia(false);
      throw site::ErroSite("Voo já encerrado.", 409);
    }
    if (envio) {
      _receber(id, *v, c, *corpo);
      v->ultimo_envio_aceito = true;
      cadencia(true);
    }
    if (cam == "/api/acars/iniciar") {
      const std::string novo = std::to_string(++ultimo_id_);
      voos_[novo].url = s.url();
      voos_[novo].chave = s.chave();
      // The flight is open at the site, whatever reaches the client.
      if (desfecho == 5) return Json{{"numero", "ZAV" + novo}};
      return Json{{"voo_id", ultimo_id_},
                  {"numero", "ZAV" + novo},
                  {"origem", "SBGR"},
                  {"destino", "SBRJ"},
                  {"reserva_id", corpo ? (*corpo)["reserva_id"] : Json()}};
    }
    if (v && cam.find("/finalizar") != std::string::npos) {
      _conferir_relatorio(id, *v, corpo ? *corpo : Json());
      v->aberto = false;
      // Graded, but the reply cannot be read: the pilot may send it again.
      if (desfecho == 5) {
        v->nota_perdida = true;
        return Json{{"nota", 100}};
      }
      if (++v->avaliado > 1) _violar("flight " + id + " graded twice");
      return Json{{"status", "aprovado"}, {"nota", 100}, {"observacoes", Json::array()}};
    }
    if (v && cam.find("/cancelar") != std::string::npos) v->aberto = false;
    if (desfecho == 5) throw site::ErroSite("resposta do site ilegível");
    return Json::object();
  }

  // The flight's lists as its worker holds them now, as the site receives them.
  struct Listas {
    std::vector<Json> posicoes, eventos;
  };
  static Listas _listas(const Voo& w) {
    std::lock_guard lk(w.trava);
    Listas l;
    for (const auto& p : w.r.posicoes) l.posicoes.push_back(rastreio::para_json(p));
    for (const auto& e : w.r.eventos) l.eventos.push_back(rastreio::para_json(e));
    return l;
  }
  // The worker whose tracker a call of flight `id` comes from: the calling
  // worker's, or (a finishing task) the flight's latest.
  std::shared_ptr<Voo> _voo_de(const std::string& id, Catraca* c) {
    if (!c) {
      const auto it = fonte_do_voo_.find(id);
      if (it == fonte_do_voo_.end()) return nullptr;
      c = it->second.get();
    }
    std::lock_guard lk(c->m);
    return c->voo;
  }
  Catraca* _catraca_de(const std::string& id) {
    const auto it = fonte_do_voo_.find(id);
    return it == fonte_do_voo_.end() ? nullptr : it->second.get();
  }

  // An accepted upload: what it carries must continue, in order, what the site
  // holds of the flight's lists, with nothing skipped and nothing sent again
  // (bar, once, what a resume file still counted as unsent).
  void _receber(const std::string& id, VooSite& v, Catraca* c, const Json& corpo) {
    const auto w = _voo_de(id, c);
    if (!w) return;
    const Listas l = _listas(*w);
    const bool retomado = std::exchange(v.retomado, false);
    auto juntar = [&](const char* nome, std::vector<Json>& site, const std::vector<Json>& voo,
                      size_t desde) {
      const Json& lote = corpo[nome];
      // What the site holds beyond what this tracker has was lost with a crash.
      size_t comum = 0;
      while (comum < site.size() && comum < voo.size() && site[comum] == voo[comum]) ++comum;
      if (comum < site.size()) {
        if (!retomado) {
          _violar(std::string("the ") + nome + " of flight " + id +
                  " at the site are not the tracker's");
          return;
        }
        site.resize(comum);
      }
      if (lote.empty()) return;
      // Where in the tracker's list the batch starts.
      std::optional<size_t> inicio;
      for (size_t i = 0; i + lote.size() <= voo.size() && !inicio; ++i)
        if (voo[i] == lote[0] &&
            std::equal(lote.begin(), lote.end(), voo.begin() + static_cast<std::ptrdiff_t>(i)))
          inicio = i;
      if (!inicio) {
        _violar(std::string("an upload of flight ") + id + " carries " + nome +
                " the tracker does not hold in that order");
        return;
      }
      if (*inicio > site.size())
        _violar(std::string("an upload of flight ") + id + " skips " +
                std::to_string(*inicio - site.size()) + " " + nome);
      else if (*inicio < site.size() && (!retomado || *inicio != desde))
        _violar(std::string("an upload of flight ") + id + " sends " +
                std::to_string(site.size() - *inicio) + " " + nome + " again");
      const size_t fim = *inicio + lote.size();
      if (fim > site.size() && *inicio <= site.size())
        site.insert(site.end(), voo.begin() + static_cast<std::ptrdiff_t>(site.size()),
                    voo.begin() + static_cast<std::ptrdiff_t>(fim));
    };
    juntar("posicoes", v.posicoes, l.posicoes, v.desde_pos);
    juntar("eventos", v.eventos, l.eventos, v.desde_ev);
  }

  // The report is this flight's, built from its own tracker; after an upload
  // that went through, the site holds every position and event of it.
  void _conferir_relatorio(const std::string& id, const VooSite& v, const Json& relatorio) {
    const auto w = _voo_de(id, nullptr);
    if (!w) return;
    Json esperado;
    {
      std::lock_guard lk(w->trava);
      esperado = w->r.pirep("");
    }
    Json recebido = relatorio;
    // A flight that never arrived reports the clock at the report as its arrival.
    if (esperado["hora_chegada"] != recebido["hora_chegada"] && !w->r.horas.chegada) {
      recebido.erase("hora_chegada");
      esperado.erase("hora_chegada");
    }
    if (recebido != esperado)
      _violar("the report of flight " + id + " is not its tracker's: " + json_texto(recebido) +
              " / " + json_texto(esperado));
    if (esperado.value("taxa_pouso_fpm", Json()) == 185) alcancado_.insert("pousou");
    if (v.ultimo_envio_aceito) {
      const Listas l = _listas(*w);
      if (l.posicoes != v.posicoes || l.eventos != v.eventos)
        _violar("flight " + id + " reported with positions or events the site never got (" +
                std::to_string(v.posicoes.size()) + "/" + std::to_string(l.posicoes.size()) +
                " positions, " + std::to_string(v.eventos.size()) + "/" +
                std::to_string(l.eventos.size()) + " events)");
    }
  }

  // The flight the site holds open for the signed-in key, on either of the
  // airline's addresses: a: 0 as the site holds it, 1 none, 2 another flight,
  // 3 the same id as text.
  std::optional<site::VooAberto> _aberto(int variante = 0) {
    std::lock_guard lk(m_);
    if (!sessao_ || variante == 1) return std::nullopt;
    if (variante == 2) return site::VooAberto{Json(999999)};
    std::optional<site::VooAberto> a;
    for (const auto& [id, v] : voos_)
      if (v.aberto && v.chave == sessao_->chave())
        a = site::VooAberto{variante == 3 ? Json(id) : Json(std::stoll(id))};
    return a;
  }

  // What the resume check must do with the file now, as the pilot would expect:
  // offer a readable record of the flight the site holds open, saved on this
  // address or a former one, when no flight is here and its reservation is
  // free; keep it while that reservation's cancel is on its way; else delete it.
  enum class Retomada { nada, oferecer, manter, apagar };
  Retomada _retomada_devida(const std::optional<site::VooAberto>& aberto) {
    const auto texto = disco_.arquivo();
    if (!sessao_ || controle_->voo() || controle_->estado() == EstadoVoo::iniciando || !texto)
      return Retomada::nada;
    const Json reg = Json::parse(*texto, nullptr, false);
    if (!aberto || !reg.is_object() || !reg.contains("rastreador") ||
        !reg["rastreador"].is_object() || !reg.contains("enviados_pos") ||
        !reg.contains("enviados_ev") || !reg.contains("info") || !reg["info"].is_object())
      return Retomada::apagar;
    const Json& info = reg["info"];
    if (info.value("voo_id", Json()) != aberto->id) return Retomada::apagar;
    const std::string url = reg.value("url", "");
    bool mesmo = url == sessao_->url();
    for (const auto& f : site::SITES_ANTIGOS())
      mesmo |= !f.empty() && url.find(f) != std::string::npos;
    if (!mesmo) return Retomada::apagar;
    return cancelando_.count(site::texto_id(info.value("reserva_id", Json()))) ? Retomada::manter
                                                                               : Retomada::oferecer;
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
        if (const auto r = _reserva(c.a)) {
          const std::string id = site::texto_id(r->id);
          // On its way once sent (after its question), until its answer is handled.
          if (controle_->cancelar_reserva(*r, [this, id] { cancelando_.erase(id); }))
            cancelando_.insert(id);
        }
        break;
      case Tipo::segunda_copia: {
        // The program's own guard, on the folder it shares with the running one.
        const CopiaUnica outra = CopiaUnica::tomar(trava_);
        if (outra.estado() == CopiaUnica::Estado::tomada)
          _violar("a second program took the folder of the running one");
        break;
      }
      case Tipo::responder:
        break;
      case Tipo::perfil:
        // The profile's handler runs the check, so the pump stalls under its box.
        if (sessao_ && !na_bomba_) {
          na_bomba_ = true;
          const auto aberto = _aberto(c.a);
          const Retomada devida = _retomada_devida(aberto);
          const auto antes = disco_.arquivo();
          oferecido_ = false;
          controle_->_verificar_voo_salvo(aberto);
          if (devida == Retomada::oferecer && !oferecido_)
            _violar("the saved flight was not offered");
          if (devida != Retomada::oferecer && oferecido_)
            _violar("a saved flight offered that is not this pilot's open flight here");
          if (devida == Retomada::apagar && disco_.arquivo())
            _violar("the resume check kept a file it cannot resume");
          if (devida == Retomada::manter && disco_.arquivo() != antes)
            _violar("the resume file of a reservation being cancelled was not kept");
          if (devida == Retomada::apagar) alcancado_.insert("apagou_registro");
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
      case Tipo::chegar:
        if (const auto cat = _catraca_do_voo()) {
          const auto w = controle_->voo();
          for (int i = 0; i < 120 && !chegou(*w); ++i) {
            {
              std::lock_guard lk(cat->m);
              if (cat->em_envio || cat->travado) break;
            }
            _andar(*cat);
          }
        }
        break;
      case Tipo::lento:
      case Tipo::relogio:
        if (c.tipo == Tipo::relogio) {
          relogio_->saltar(SALTO_S[c.a]);
        } else if (const auto cat = _catraca_do_voo()) {
          std::lock_guard lk(cat->m);
          cat->atraso = LENTIDAO_S[c.a];
        }
        break;
      case Tipo::disco:
        disco_.aplicar(static_cast<DiscoModelo::Falha>(c.a));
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

  static bool chegou(const Voo& w) {
    std::lock_guard lk(w.trava);
    return w.r.terminou;
  }

  // A program starts on the pilot's folder: it takes the folder's lock first,
  // as the real one does, and goes on only when it has it.
  void _abrir_programa() {
    copia_.reset();
    copia_.emplace(CopiaUnica::tomar(trava_));
    if (copia_->estado() != CopiaUnica::Estado::tomada)
      _violar("the program finds its folder locked: " + copia_->motivo());
    _novo_controle();
  }

  void _novo_controle() {
    codigos_.clear();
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
      return std::make_unique<FonteModelo>(std::move(c), &ultima_fonte_, *relogio_);
    };
    o.esperar_fim = [this](Voo& w, double) { return _esperar_fim(w); };
    controle_ = std::make_unique<ControleVoo>(*this, *tarefas_, o);
    controle_->ao_mudar([this, anterior = CicloVoo{}](const CicloVoo& c) mutable {
      if (c.estado == EstadoVoo::iniciando && anterior.estado != EstadoVoo::sem_voo)
        _violar("a start while a flight is starting or flying");
      {
        // What the pilot asked of the site: each start, each send.
        std::lock_guard lk(m_);
        if (c.estado == EstadoVoo::iniciando && anterior.estado != EstadoVoo::iniciando)
          ++inicios_pedidos_;
        if (c.estado == EstadoVoo::encerrando && anterior.estado != EstadoVoo::encerrando)
          if (const auto it = voos_.find(site::texto_id(c.voo_id)); it != voos_.end())
            ++it->second.relatorios_pedidos;
      }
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
      conteudo_fechado_ = disco_.arquivo();
      if (conteudo_fechado_ && !Json::accept(*conteudo_fechado_) &&
          conteudo_fechado_ != disco_.danificado)
        _violar("the resume file kept at close does not parse");
    }
    // The old process's tasks die with it; its workers may linger, stuck, but
    // nothing of them reaches the site any more.
    pendentes_.clear();
    for (auto& [id, cat] : _catracas()) {
      std::lock_guard lk(cat->m);
      cat->morto = true;
    }
    controle_.reset();
    cancelando_.clear();
    _abrir_programa();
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
    // The cycle held in its upload has run; what else the disk saw meanwhile is
    // not its alone.
    _fim_do_ciclo(c, std::nullopt, false);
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
    codigo_tarefa_.reset();
    corpo();
    codigos_.push_back(codigo_tarefa_);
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
          // Results come in the order their tasks ran.
          std::optional<int> codigo;
          if (!codigos_.empty()) {
            codigo = codigos_.front();
            codigos_.pop_front();
          }
          if (r.ok) {
            r.sucesso();
            return;
          }
          // The window signs out on a 401 alone: the status must reach it as sent.
          if (!r.quieto && r.codigo != codigo)
            _violar("a task's error reached the window with status " +
                    std::to_string(r.codigo.value_or(0)) + ", the site sent " +
                    std::to_string(codigo.value_or(0)));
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
    const auto antes = disco_.arquivo();
    {
      std::lock_guard lk(c.m);
      if (!c.parado || c.liberar || (c.travado && !tambem_travado)) return;
      c.liberar = true;
      c.enviou_no_ciclo = false;
      c.rastreada = false;
    }
    c.cv.notify_all();
    _esperar_parada(c);
    _fim_do_ciclo(c, antes);
  }

  // A worker's cycle has run (its read, upload and save, up to its next read):
  // it uploaded and saved when due, and only then. A cycle held in an upload is
  // judged by its upload alone, once let go.
  void _fim_do_ciclo(Catraca& c, const std::optional<std::string>& antes,
                     bool julgar_salvar = true) {
    std::shared_ptr<Voo> w;
    bool envio_devido = false, salvar_devido = false, enviou = false;
    double t = 0;
    {
      std::lock_guard lk(c.m);
      if (!c.voo || c.morto || c.em_envio || !c.rastreada) return;
      w = c.voo;
      t = c.t_leitura;
      envio_devido = c.envio_devido;
      salvar_devido = c.salvar_devido;
      enviou = c.enviou_no_ciclo;
      if (salvar_devido) c.ult_salvo = t;
      c.rastreada = false;
    }
    // The stop flag may end the loop in this cycle, with its last save.
    if (w->parar.definida() || w->terminou()) return;
    // The resume file is written by the worker's own writer: its outcome first.
    w->esperar_gravacao();
    bool falhou_salvar = false;
    while (const auto m = w->saida->tirar())
      if (m->tipo == "log" && m->carga.is_string() &&
          m->carga.get<std::string>().rfind("Não consegui salvar o voo no disco", 0) == 0)
        falhou_salvar = true;
    const auto depois = disco_.arquivo();
    const bool salvou = falhou_salvar || (depois && depois != antes);
    const std::string id = w->chave_diario.voo_id;
    if (envio_devido && !enviou) _violar("flight " + id + ": an upload was due and not sent");
    if (!julgar_salvar) return;
    if (salvar_devido && !salvou) _violar("flight " + id + ": a save was due and not made");
    if (!salvar_devido && salvou) _violar("flight " + id + ": saved less than 10 s after the last");
    if (falhou_salvar) alcancado_.insert("falhou_salvar");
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
    // Starting and finishing last as long as their task: then the pilot can act.
    if ((e == EstadoVoo::iniciando || e == EstadoVoo::encerrando) && tarefas_->em_curso() == 0)
      _violar("the flight stays starting or finishing after its task ended");

    const auto arquivo = disco_.arquivo();
    if (!arquivo || arquivo == disco_.danificado) return;
    const std::string& texto = *arquivo;
    const Json reg = Json::parse(texto, nullptr, false);
    if (!reg.is_object() || !reg.contains("info")) {
      _violar("the resume file does not parse");
      return;
    }
    const std::string id = site::texto_id(reg["info"].value("voo_id", Json()));
    {
      std::lock_guard lk(m_);
      const auto it = voos_.find(id);
      // A grade whose reply was lost leaves the flight here, to be sent again.
      if (it != voos_.end() && !it->second.aberto && !it->second.nota_perdida &&
          !(w && w->chave_diario.voo_id == id))
        _violar("the resume file of flight " + id + ", sent or cancelled, is back");
    }
    if (encerrados_.count(id) && !(w && w->chave_diario.voo_id == id))
      _violar("the resume file of flight " + id + ", ended here, is back");
    if (fechado_ && *fechado_ == id && conteudo_fechado_ && texto != *conteudo_fechado_)
      _violar("the resume file of flight " + id + " changed after the close");
  }

  void _violar(const std::string& o_que) { violacoes_.push_back(o_que); }

  darevuze::teste::PastaTemporaria pasta_;
  const fs::path arq_ = pasta_.caminho() / "voo_em_andamento.json";
  const fs::path trava_ = pasta_.caminho() / site::ARQ_TRAVA().filename();
  DiscoModelo disco_{arq_};
  // The running program's hold on the folder.
  std::optional<CopiaUnica> copia_;
  // Reservations whose cancel is on its way (their flight is not resumed meanwhile).
  std::set<std::string> cancelando_;
  bool oferecido_ = false;  // the resume question was asked
  bool epilogo_ = false;    // the pilot answers yes to everything
  int inicios_ = 0, inicios_pedidos_ = 0;
  // The status of the last call of the task running here, and of each task run
  // whose result the pump has not taken yet.
  std::optional<int> codigo_tarefa_;
  std::deque<std::optional<int>> codigos_;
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
