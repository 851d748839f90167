/*
 * Keeps the logbook in a database from a single writer thread, so that those who report the flight
 * never wait for a write to it. The public methods put items in a queue under m_; the writer takes
 * the whole queue at once, lets go of the lock and stores the batch in one transaction. Recordings
 * in progress belong to that thread and are used without a lock. The first failure to open or
 * write switches the logbook off until the object is built again, and later items are dropped.
 */
#include "ui/diario/diario.h"

#include <exception>
#include <utility>

namespace darevuze::diario {

Diario::Diario(std::filesystem::path arquivo, std::function<void(const std::string&)> log)
    : arquivo_(std::move(arquivo)), log_(std::move(log)) {
  escritor_ = std::thread([this] { _escrever(); });
}

Diario::~Diario() {
  {
    // The flag is set under the lock so that the writer cannot miss it between its test and its
    // wait. It still stores what is queued before it ends, and join waits for that.
    std::lock_guard lk(m_);
    parar_ = true;
  }
  cv_.notify_all();
  escritor_.join();
}

void Diario::definir_log(std::function<void(const std::string&)> log) {
  std::lock_guard lk(m_log_);
  log_ = std::move(log);
}

void Diario::_log(const std::string& linha) {
  // The function runs with m_log_ held, so definir_log returns only when no call to the old one is
  // under way.
  std::lock_guard lk(m_log_);
  if (log_) log_(linha);
}

bool Diario::gravando() const {
  std::lock_guard lk(m_);
  return !desligado_;
}

void Diario::_por(Item item, bool urgente) {
  {
    std::lock_guard lk(m_);
    if (desligado_) return;
    fila_.push_back(std::move(item));
    ++recebidos_;
    if (!urgente) return;
    urgente_ = true;
  }
  cv_.notify_one();
}

void Diario::comecou(voo::InicioDiario inicio) {
  _por(std::move(inicio), true);
}

void Diario::passo(const voo::ChaveDiario& chave, voo::PassoDiario p) {
  bool urgente = false;
  {
    // Queue, count and urgency change under one lock. Steps that are not urgent do not wake the
    // writer; they go with its next timed or urgent batch.
    std::lock_guard lk(m_);
    if (desligado_) return;
    // Flight time, so that a virtual clock keeps the same promise as the real one.
    if (p.agora - ult_urgente_ >= PERIODO_S) {
      ult_urgente_ = p.agora;
      urgente = urgente_ = true;
    }
    fila_.push_back(Passo{chave, std::move(p)});
    ++recebidos_;
  }
  if (urgente) cv_.notify_one();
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
  std::unique_lock lk(m_);
  // Waits only for what was queued before this call: with 40 received and 35 stored, it returns
  // once 40 are done, whatever arrives meanwhile. Switching off also ends the wait, as those items
  // will never be stored.
  const auto alvo = recebidos_;
  urgente_ = true;
  cv_.notify_one();
  cv_feito_.wait(lk, [&] { return gravados_ >= alvo || desligado_; });
}

void Diario::_escrever() {
  std::unique_lock lk(m_);
  try {
    banco_ = BancoDiario::abrir(arquivo_, [this](const std::string& l) { _log(l); });
    banco_->encerrar_pendentes();
  } catch (const std::exception& e) {
    desligado_ = true;
    fila_.clear();
    cv_feito_.notify_all();
    lk.unlock();
    _log(std::string("Diário de bordo desligado: ") + e.what());
    lk.lock();
  }
  while (!desligado_) {
    cv_.wait_for(lk, std::chrono::duration<double>(PERIODO_S), [&] { return urgente_ || parar_; });
    urgente_ = false;
    std::vector<Item> itens;
    // Taking the queue by swap keeps the lock short: callers can add items while the batch is
    // being written.
    itens.swap(fila_);
    const bool fim = parar_;
    lk.unlock();
    if (!itens.empty()) _gravar(itens);
    lk.lock();
    // Counted after a failed batch too; sincronizar then returns because of desligado_.
    gravados_ += itens.size();
    cv_feito_.notify_all();
    // Items that came in during the last write get another round before the thread ends.
    if (fim && fila_.empty()) break;
  }
  banco_.reset();
}

void Diario::_gravar(std::vector<Item>& itens) {
  try {
    banco_->comecar();
    try {
      for (Item& i : itens) _aplicar(i);
      // A block that is not full is stored as it stands, and handed over again under the same
      // number after later steps, until it fills up.
      for (auto& [chave, g] : gravacoes_)
        if (g.pendente) {
          banco_->gravar_bloco(g);
          g.pendente = false;
        }
      banco_->confirmar();
    } catch (...) {
      banco_->desfazer();
      throw;
    }
  } catch (const std::exception& e) {
    // Disk full, a folder turned read-only, a file damaged under us: once in
    // the log, and the flight goes on without its logbook.
    {
      std::lock_guard lk(m_);
      desligado_ = true;
      fila_.clear();
    }
    // After the rollback these no longer match what is in the database, so none may be continued.
    gravacoes_.clear();
    _log(std::string(
             "Não consegui gravar o diário de bordo; ele fica desligado até o Darevuze abrir "
             "de novo: ") +
         e.what());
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
    // A second start with the same key closes the open recording first: its readings not yet
    // stored would be lost with the erase.
    if (auto it = gravacoes_.find(i->chave); it != gravacoes_.end()) {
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
    // The position this step's reading is about to take in the whole flight: with the block
    // starting at 600 and 25 readings in it, 625. Events are tied to it, so this must come before
    // the push_back.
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
      banco_->gravar_bloco(g);
      // The next block needs the tracker's time at its first reading. It is found by repeating the
      // tracker's own steps over this block, which has to happen before the readings are cleared.
      double t = g.t_inicio;
      for (const Leitura& l : g.leituras) t = passo_rastreador(t, l.dt);
      g.primeira += static_cast<long long>(g.leituras.size());
      g.t_inicio = t;
      ++g.bloco;
      g.leituras.clear();
      g.pendente = false;
    }
  } else if (auto* r = std::get_if<Relatorio>(&item)) {
    if (const auto id = _id(r->chave)) banco_->gravar_relatorio(*id, r->relatorio, r->agora);
  } else if (auto* s = std::get_if<Resposta>(&item)) {
    if (const auto id = _id(s->chave)) banco_->gravar_resposta(*id, s->resposta);
  } else if (auto* f = std::get_if<Situacao>(&item)) {
    if (const auto id = _id(f->chave)) banco_->gravar_situacao(*id, f->situacao);
  }
}

// Flights not recorded in this session are looked up in the database, so a late report or answer
// still finds its flight; when there is none, the callers drop the item.
std::optional<long long> Diario::_id(const voo::ChaveDiario& chave) const {
  if (auto it = gravacoes_.find(chave); it != gravacoes_.end()) return it->second.id;
  return banco_->procurar(chave);
}

}  // namespace darevuze::diario
