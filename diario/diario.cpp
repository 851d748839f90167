#include "diario/diario.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

namespace darevuze::diario {

Diario::Diario(std::filesystem::path arquivo, std::function<void(const std::string&)> log)
    : arquivo_(std::move(arquivo)), log_(std::move(log)) {
  escritor_ = std::thread([this] { _escrever(); });
}

Diario::~Diario() {
  {
    std::lock_guard lk(m_);
    parar_ = true;
  }
  cv_.notify_one();
  escritor_.join();
  // Whatever came after the writer's last look.
  for (No* n = topo_.exchange(nullptr); n;) delete std::exchange(n, n->prox);
}

void Diario::definir_log(std::function<void(const std::string&)> log) {
  std::lock_guard lk(m_log_);
  log_ = std::move(log);
}

void Diario::_log(const std::string& linha) {
  std::lock_guard lk(m_log_);
  // The lines that change what the page says.
  if (linha.rfind("Diário de bordo danificado", 0) == 0 ||
      linha.rfind("Diário de bordo desconhecido", 0) == 0)
    posto_de_lado_ = linha;
  if (linha.rfind("Não consegui gravar o diário de bordo", 0) == 0 ||
      linha.rfind("Diário de bordo desligado", 0) == 0)
    falha_ = linha;
  if (linha == "Diário de bordo gravado de novo.") falha_.clear();
  if (log_) log_(linha);
}

std::string Diario::situacao() const {
  std::lock_guard lk(m_log_);
  if (!falha_.empty()) return falha_;
  return posto_de_lado_;
}

bool Diario::gravando() const {
  return !desligado_ && !falhando_;
}

void Diario::avaliados(std::vector<std::pair<voo::ChaveDiario, Json>> voos) {
  _por(Avaliados{std::move(voos)}, true);
}

void Diario::_acordar() {
  pedido_ = true;
  if (ocioso_) {
    // Asleep without a poll, and no flight's thread is handing over: waiting
    // for the lock costs the instant the writer needs to fall asleep.
    { std::lock_guard lk(m_); }
  } else {
    // Taken for an instant when free, so that a writer already asleep is woken
    // for sure; when the writer holds it, it is looking at the request right now
    // or is about to sleep, and then its poll finds the request within a second.
    std::unique_lock lk(m_, std::try_to_lock);
  }
  cv_.notify_one();
}

void Diario::_por(Item item, bool urgente) {
  if (desligado_) return;
  // Built before it is linked: nothing below waits or allocates.
  No* no = new No{std::move(item)};
  no->prox = topo_.load();
  while (!topo_.compare_exchange_weak(no->prox, no)) {
  }
  if (urgente) _acordar();
}

std::vector<Diario::Item> Diario::_tirar() {
  std::vector<Item> itens;
  No* n = topo_.exchange(nullptr);
  // The list holds the newest first.
  No* antes = nullptr;
  std::size_t quantos = 0;
  while (n) {
    No* prox = std::exchange(n->prox, antes);
    antes = std::exchange(n, prox);
    ++quantos;
  }
  itens.reserve(quantos);
  while (antes) {
    itens.push_back(std::move(antes->item));
    delete std::exchange(antes, antes->prox);
  }
  return itens;
}

void Diario::comecou(voo::InicioDiario inicio) {
  _por(std::move(inicio), true);
}

void Diario::passo(const voo::ChaveDiario& chave, voo::PassoDiario p) {
  if (desligado_) return;
  // Flight time, so that a virtual clock keeps the same promise as the real one;
  // a clock that went back asks at once rather than staying quiet until it
  // catches up. Only the flight's own thread hands steps over.
  const double ult = ult_urgente_.load(std::memory_order_relaxed);
  const bool urgente = p.agora < ult || p.agora - ult >= PERIODO_S;
  if (urgente) ult_urgente_.store(p.agora, std::memory_order_relaxed);
  _por(Passo{chave, std::move(p)}, urgente);
}

void Diario::relatorio(const voo::ChaveDiario& chave, Json r, double agora) {
  _por(Relatorio{chave, std::move(r), agora}, true);
}

void Diario::resposta(const voo::ChaveDiario& chave, Json r) {
  _por(Resposta{chave, std::move(r)}, true);
}

void Diario::cancelado(const voo::ChaveDiario& chave) {
  _por(Situacao{chave, CANCELADO}, true);
}

void Diario::nao_enviado(const voo::ChaveDiario& chave) {
  _por(Situacao{chave, NAO_ENVIADO}, true);
}

void Diario::sincronizar() {
  // Everything this thread handed over before comes before the mark.
  const unsigned long long n = ++marcas_;
  _por(Marca{n}, true);
  std::unique_lock lk(m_feito_);
  cv_feito_.wait(lk, [&] { return feito_ >= n || desligado_; });
}

void Diario::_desligar() {
  {
    std::lock_guard lk(m_feito_);
    desligado_ = true;
  }
  cv_feito_.notify_all();
}

void Diario::_abrir() {
  banco_ = BancoDiario::abrir(arquivo_, [this](const std::string& l) { _log(l); });
  // Opened again after a failure: this run's flights are still in progress.
  if (std::exchange(ja_abriu_, true)) return;
  try {
    banco_->encerrar_pendentes();
  } catch (const DiarioDanificado&) {
    // A new logbook has nothing pending.
    _recomecar();
  }
}

void Diario::_recomecar() {
  // Closed first: Windows moves no file that is open.
  banco_.reset();
  gravacoes_.clear();
  banco_ = BancoDiario::recomecar(arquivo_, [this](const std::string& l) { _log(l); });
}

void Diario::_escrever() {
  using Tempo = std::chrono::steady_clock;
  const auto periodo =
      std::chrono::duration_cast<Tempo::duration>(std::chrono::duration<double>(PERIODO_S));
  auto ult = Tempo::now();
  while (!desligado_) {
    {
      std::unique_lock lk(m_);
      if (abertos_.empty() && !topo_.load() && retidos_.empty()) {
        // Nothing to write until asked: no timer wakes an idle program.
        ocioso_ = true;
        while (!pedido_ && !parar_) cv_.wait(lk);
        ocioso_ = false;
      } else {
        const auto limite = ult + periodo;
        // A short poll besides the wake-up: a request that came while this
        // thread held the lock is seen within a second.
        while (!pedido_ && !parar_ && Tempo::now() < limite)
          cv_.wait_until(lk, std::min(limite, Tempo::now() + std::chrono::seconds(1)));
      }
    }
    ult = Tempo::now();
    // Cleared before taking the list: a later request finds its item in the next turn.
    pedido_ = false;
    const bool fim = parar_;
    std::vector<Item> itens = _tirar();
    unsigned long long marca = 0;
    for (const Item& i : itens) {
      if (const auto* m = std::get_if<Marca>(&i)) marca = std::max(marca, m->n);
      if (const auto* inicio = std::get_if<voo::InicioDiario>(&i)) abertos_.insert(inicio->chave);
      if (const auto* r = std::get_if<Relatorio>(&i)) abertos_.erase(r->chave);
      if (const auto* f = std::get_if<Situacao>(&i)) abertos_.erase(f->chave);
    }
    if (!retidos_.empty()) {
      // What a failed turn kept goes first, in the order it came.
      std::vector<Item> todos = std::move(retidos_);
      retidos_.clear();
      todos.insert(todos.end(), std::make_move_iterator(itens.begin()),
                   std::make_move_iterator(itens.end()));
      itens = std::move(todos);
    }
    if (!itens.empty()) {
      // Opened with the first item, not at start: a run without a flight or a
      // look at the logbook never loads SQLite.
      if (!banco_) {
        try {
          _abrir();
        } catch (const DiarioRecusado& e) {
          _desligar();
          _log(std::string("Diário de bordo desligado: ") + e.what());
        } catch (const std::exception& e) {
          banco_.reset();
          _falhou(itens, e.what());
        }
      }
      if (banco_ && !desligado_) _gravar(itens);
    }
    itens.clear();
    if (marca) {
      {
        std::lock_guard lk(m_feito_);
        feito_ = std::max(feito_, marca);
      }
      cv_feito_.notify_all();
    }
    if (fim) break;
  }
  banco_.reset();
}

void Diario::_transacao(std::vector<Item>& itens) {
  // The open blocks as the file has them: a transaction undone leaves them so.
  const auto antes = gravacoes_;
  banco_->comecar();
  try {
    for (Item& i : itens) _aplicar(i);
    for (auto& [chave, g] : gravacoes_)
      if (g.pendente) {
        // A flight still open adds its new readings as a piece; one that ended
        // has its block packed whole, once.
        if (abertos_.contains(chave)) {
          acrescentar_peca(g.pecas, std::span(g.leituras).subspan(g.em_pecas));
          g.em_pecas = g.leituras.size();
        } else {
          _fechar_pecas(g);
        }
        banco_->gravar_bloco(g);
        g.pendente = false;
      }
    banco_->confirmar();
  } catch (...) {
    banco_->desfazer();
    gravacoes_ = antes;
    throw;
  }
}

void Diario::_falhou(std::vector<Item>& itens, const std::string& motivo) {
  // Kept whole for the next turn; the marks among them are answered meanwhile
  // (given up for now), as sincronizar promises.
  retidos_.clear();
  for (Item& i : itens)
    if (!std::holds_alternative<Marca>(i)) retidos_.push_back(std::move(i));
  if (!falhando_.exchange(true))
    _log("Não consegui gravar o diário de bordo (" + motivo +
         "); o Darevuze tenta de novo a cada " + std::to_string(static_cast<int>(PERIODO_S)) +
         " s e nada do que foi entregue se perde enquanto ele estiver aberto.");
}

void Diario::_gravar(std::vector<Item>& itens) {
  try {
    try {
      _transacao(itens);
    } catch (const DiarioDanificado&) {
      // Damage past the header shows only when a page is reached, so a flight's
      // start committed at once may come before the step that finds it. While
      // this run put no more than starts in the file it goes aside as a damaged
      // header would, and those starts and the same items go into a new one.
      if (confirmou_) throw;
      _recomecar();
      std::vector<Item> todos(so_inicios_.begin(), so_inicios_.end());
      todos.insert(todos.end(), itens.begin(), itens.end());
      _transacao(todos);
    }
    for (const Item& i : itens) {
      if (const auto* inicio = std::get_if<voo::InicioDiario>(&i))
        so_inicios_.push_back(*inicio);
      else if (!std::holds_alternative<Marca>(i))
        confirmou_ = true;
    }
    if (confirmou_) so_inicios_.clear();
    if (falhando_.exchange(false)) _log("Diário de bordo gravado de novo.");
  } catch (const DiarioDanificado& e) {
    // Damaged under the readings this run wrote: setting it aside would split
    // the flight between two files. Once in the log; the flight goes on.
    _desligar();
    gravacoes_.clear();
    retidos_.clear();
    _log(std::string(
             "Não consegui gravar o diário de bordo; ele fica desligado até o Darevuze abrir "
             "de novo: ") +
         e.what());
  } catch (const std::exception& e) {
    // Disk full, a folder turned read-only, an I/O error: tried again next
    // turn on a connection opened afresh, which reads the file as it is.
    banco_.reset();
    _falhou(itens, e.what());
  }
}

Gravacao* Diario::_gravacao(const voo::ChaveDiario& chave) {
  if (auto it = gravacoes_.find(chave); it != gravacoes_.end()) return &it->second;
  // A step of a flight whose start was never seen: its start stands in.
  voo::InicioDiario inicio;
  if (auto it = inicios_.find(chave); it != inicios_.end())
    inicio = it->second;
  else
    inicio.chave = chave;
  return &gravacoes_.insert_or_assign(chave, banco_->iniciar_voo(inicio)).first->second;
}

void Diario::_aplicar(Item& item) {
  if (auto* i = std::get_if<voo::InicioDiario>(&item)) {
    if (auto it = gravacoes_.find(i->chave); it != gravacoes_.end()) {
      _fechar_pecas(it->second);
      if (it->second.pendente) banco_->gravar_bloco(it->second);
      gravacoes_.erase(it);
    }
    gravacoes_.insert_or_assign(i->chave, banco_->iniciar_voo(*i));
    voo::InicioDiario guardado = *i;
    guardado.retomado = false;
    guardado.eventos.clear();
    inicios_.insert_or_assign(i->chave, std::move(guardado));
  } else if (auto* p = std::get_if<Passo>(&item)) {
    Gravacao& g = *_gravacao(p->chave);
    const long long indice = g.primeira + static_cast<long long>(g.leituras.size());
    for (std::size_t k = 0; k < p->p.eventos.size(); ++k)
      banco_->gravar_evento(g.id, static_cast<long long>(p->p.primeiro_evento + k), indice,
                            p->p.eventos[k]);
    if (p->p.toque_fpm && p->p.toque_fpm != g.toque_fpm) {
      g.toque_fpm = p->p.toque_fpm;
      banco_->gravar_toque(g.id, *g.toque_fpm);
    }
    g.leituras.push_back(Leitura{p->p.agora, p->p.dt, p->p.amostra, indice_fase(p->p.fase)});
    g.pendente = true;
    if (g.leituras.size() >= LEITURAS_POR_BLOCO) {
      _fechar_pecas(g);
      banco_->gravar_bloco(g);
      double t = g.t_inicio;
      for (const Leitura& l : g.leituras) t = passo_rastreador(t, l.dt);
      g.primeira += static_cast<long long>(g.leituras.size());
      g.t_inicio = t;
      ++g.bloco;
      g.leituras.clear();
      g.pendente = false;
    }
  } else if (auto* r = std::get_if<Relatorio>(&item)) {
    _fechar_bloco(r->chave);
    if (const auto id = _id(r->chave)) banco_->gravar_relatorio(*id, r->relatorio, r->agora);
  } else if (auto* s = std::get_if<Resposta>(&item)) {
    if (const auto id = _id(s->chave)) banco_->gravar_resposta(*id, s->resposta);
  } else if (auto* f = std::get_if<Situacao>(&item)) {
    _fechar_bloco(f->chave);
    if (const auto id = _id(f->chave)) banco_->gravar_situacao(*id, f->situacao);
  } else if (auto* a = std::get_if<Avaliados>(&item)) {
    for (const auto& [chave, resposta] : a->voos) banco_->corrigir_avaliado(chave, resposta);
  }
}

void Diario::_fechar_pecas(Gravacao& g) {
  g.pecas.clear();
  g.em_pecas = 0;
}

void Diario::_fechar_bloco(const voo::ChaveDiario& chave) {
  auto it = gravacoes_.find(chave);
  if (it == gravacoes_.end() || it->second.pecas.empty()) return;
  // Written again at the end of this transaction, packed whole.
  _fechar_pecas(it->second);
  it->second.pendente = true;
}

std::optional<long long> Diario::_id(const voo::ChaveDiario& chave) const {
  if (auto it = gravacoes_.find(chave); it != gravacoes_.end()) return it->second.id;
  return banco_->procurar(chave);
}

}  // namespace darevuze::diario
