#include "flight/voo.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "base/disco.h"
#include "site/mensagens.h"
#include "site/pastas.h"

namespace darevuze::voo {

using rastreio::Evento;
using rastreio::Posicao;
using rastreio::Rastreador;

namespace {

Json campo(const Json& obj, const char* chave) {
  if (obj.is_object()) {
    auto it = obj.find(chave);
    if (it != obj.end()) return *it;
  }
  return nullptr;
}

Rastreador rastreador_inicial(const std::optional<Json>& registro, const fontes::Fonte* fonte,
                              const Relogio& relogio) {
  if (registro) return Rastreador::de_dict(campo(*registro, "rastreador"), relogio);
  // The test flight lasts four minutes: positions every 5 s give the site a track.
  const bool teste = dynamic_cast<const fontes::FonteTeste*>(fonte) != nullptr;
  return Rastreador(teste ? 5 : ENVIO_S, relogio);
}

// A counter of the record, kept within the list it counts so that a damaged
// record can neither skip entries nor point past the end.
// The address a resumed flight was opened on, as its record says; else the
// client's.
std::string url_do_voo(const std::optional<Json>& registro, const site::Site& site) {
  const Json url = registro ? campo(*registro, "url") : Json();
  return url.is_string() && !url.get_ref<const std::string&>().empty() ? url.get<std::string>()
                                                                       : site.url();
}

long long contador(const std::optional<Json>& registro, const char* chave, size_t tamanho) {
  if (!registro) return 0;
  const long long n = inteiro_json(campo(*registro, chave)).value_or(0);
  return std::clamp<long long>(n, 0, static_cast<long long>(tamanho));
}

std::string mensagem(std::exception_ptr erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "falha desconhecida";
  }
}

// The source's own notices (a variable the simulator refused, say) go to the log.
void registrar_avisos(fontes::Fonte& fonte, Voo& voo) {
  for (const std::string& aviso : fonte.avisos()) voo.log(aviso);
}

}  // namespace

std::string linha_evento(const Evento& e) {
  std::string linha = e.tipo == "alerta" ? "⚠ " : "• ";
  linha += e.texto;
  if (e.penalidade != 0) linha += "  (-" + std::to_string(e.penalidade) + ")";
  return linha;
}

Voo::Voo(site::Site site_voo, Json info_voo, std::unique_ptr<fontes::Fonte> fonte,
         std::shared_ptr<FilaMensagens> fila, std::optional<Json> registro, const Relogio& relogio,
         std::filesystem::path arq_voo, std::shared_ptr<DiarioVoo> diario, InicioDiario inicio)
    : site(std::move(site_voo)),
      info(std::move(info_voo)),
      saida(fila ? std::move(fila) : std::make_shared<FilaMensagens>()),
      voo_id(campo(info, "voo_id")),
      chave_diario{url_do_voo(registro, site),
                   voo_id.is_null() ? std::string() : site::texto_id(voo_id)},
      r(rastreador_inicial(registro, fonte.get(), relogio)),
      enviados_pos(contador(registro, "enviados_pos", r.posicoes.size())),
      enviados_ev(contador(registro, "enviados_ev", r.eventos.size())),
      fonte_(std::move(fonte)),
      relogio_(relogio),
      diario_(std::move(diario)),
      arq_voo_(arq_voo.empty() ? site::ARQ_VOO() : std::move(arq_voo)) {
  if (!diario_) return;
  // Here rather than on the worker thread: whatever the lifecycle hands the
  // logbook later (cancel, close, report) comes after the start.
  inicio.chave = chave_diario;
  inicio.info = info;
  inicio.sim = fonte_->nome_sim();
  inicio.agora = relogio_.agora();
  inicio.intervalo = r.intervalo;
  inicio.retomado = registro.has_value();
  if (inicio.retomado) {
    inicio.t = r.t;
    inicio.ult = r.ult;
    inicio.eventos = r.eventos;
  }
  try {
    diario_->comecou(std::move(inicio));
  } catch (...) {
    // The logbook never stands in the way of a flight.
  }
}

void Voo::iniciar() {
  if (iniciado_.exchange(true)) return;
  // Detached: the thread holds the worker alive by itself and the program may
  // end while it still sits in a read or an upload.
  std::thread([self = shared_from_this()] { self->run(); }).detach();
}

bool Voo::esperar_fim(double s) {
  return fim_.esperar(s);
}

bool Voo::terminou() const {
  return fim_.definida();
}

void Voo::log(const std::string& texto) {
  _postar("log", texto);
}

void Voo::_postar(std::string tipo, Json carga) {
  saida->por(Mensagem{std::move(tipo), std::move(carga)});
}

bool Voo::_esperar(double s) {
  return relogio_.esperar(parar, s);
}

void Voo::run() {
  struct AoSair {
    Parada& fim;
    ~AoSair() { fim.definir(); }
  } ao_sair{fim_};

  // Every interval below is measured on the monotonic clock: a wall clock that
  // steps (time sync, the pilot setting the time) neither stalls the loop nor
  // holds back saves and uploads. Timestamps stay on the wall clock.
  double anterior = relogio_.monotono();
  while (!parar.definida()) {
    try {
      _ciclo(anterior);
    } catch (...) {
      // Nothing but the stop flag ends a flight; a fault in one cycle costs a second.
      log("Erro: " + mensagem(std::current_exception()));
      _esperar(1);
      anterior = relogio_.monotono();
    }
  }
  fonte_->desconectar();
  salvar();
  esperar_gravacao();
}

void Voo::_ciclo(double& anterior) {
  if (!conectado_) {
    try {
      fonte_->conectar();
    } catch (const fontes::ErroInstalacao& e) {
      // Not a closed simulator: the window says what to mend. Tried again like
      // any connect, so a library put in place later is found.
      _postar("sim", Json{{"instalacao", e.what()}});
      _esperar(5);
      return;
    } catch (...) {
      _postar("sim", false);
      _esperar(5);
      return;
    }
    conectado_ = true;
    aquecendo_ = AQUECIMENTO;
    vazias_ = 0;
    log("Simulador conectado. Aguardando leituras estáveis…");
  }

  std::optional<rastreio::Amostra> leitura;
  try {
    leitura = fonte_->ler();
  } catch (...) {
    registrar_avisos(*fonte_, *this);
    _reconectar(mensagem(std::current_exception()));
    _esperar(3);
    anterior = relogio_.monotono();
    return;
  }
  const double t = relogio_.monotono();
  registrar_avisos(*fonte_, *this);

  if (!leitura) {
    ++vazias_;
    _postar("sim", "vazio");
    if (vazias_ >= VAZIAS_PARA_RECONECTAR) _reconectar("sem dados por 20 s");
    _esperar(1);
    anterior = relogio_.monotono();
    return;
  }

  vazias_ = 0;
  if (aquecendo_ > 0) {
    if (--aquecendo_ == 0) log("Leituras estáveis. Acompanhando o voo.");
    _postar("sim", true);
    _esperar(1);
    // The reading's own time, not the end of the wait: the first tracked step
    // then spans the second since this complete reading instead of almost nothing.
    anterior = t;
    return;
  }

  _postar("sim", true);
  std::vector<Evento> novos;
  std::optional<long long> pouso;
  PassoDiario passo;
  // Room for any phase name, so that copying it under the lock allocates nothing.
  if (diario_) passo.fase.reserve(32);
  {
    std::lock_guard lk(trava);
    const size_t n_eventos = r.eventos.size();
    const bool tinha_toque = r.toque_fpm.has_value();
    const double dt = t - anterior;
    // The logbook keeps the step exactly as the tracker takes it, its clock
    // reading included, so that a replay gives the same times.
    if (diario_) {
      passo.agora = relogio_.agora();
      passo.dt = dt;
      passo.amostra = *leitura;
      passo.primeiro_evento = n_eventos;
    }
    r.amostra(*leitura, dt);
    novos.assign(r.eventos.begin() + static_cast<std::ptrdiff_t>(n_eventos), r.eventos.end());
    if (!tinha_toque && r.toque_fpm) pouso = r.toque_fpm;
    if (diario_) {
      passo.fase = r.fase;
      passo.toque_fpm = r.toque_fpm;
    }
    amostra = std::move(leitura);
  }
  anterior = t;
  if (diario_) {
    passo.eventos = novos;
    try {
      diario_->passo(chave_diario, std::move(passo));
    } catch (...) {
    }
  }

  for (const Evento& e : novos) log(linha_evento(e));
  if (pouso) _postar("pouso", *pouso);
  _postar("estado");

  if (t - ult_envio.load() >= ENVIO_S) enviar();
  if (t - ult_salvo_ >= SALVAR_S) {
    ult_salvo_ = t;
    salvar();
  }
  _esperar(std::max(0.05, 1 - (relogio_.monotono() - t)));
}

void Voo::_reconectar(const std::string& motivo) {
  if (conectado_ || aquecendo_ > 0)
    log("Perdi o simulador (" + motivo + "). O voo continua salvo — tentando reconectar…");
  conectado_ = false;
  aquecendo_ = 0;
  fonte_->desconectar();
  _postar("sim", false);
}

void Voo::encerrar_arquivo(bool apagar) {
  {
    // Waits at most for a replacement under way, never for a write's flush:
    // the writer replaces the file only under this lock and while not ended.
    std::lock_guard lk(trava_escrita_);
    // Once ended, the path may hold the next flight's file.
    if (std::exchange(arquivo_encerrado_, true)) return;
    apagar_arquivo_ = apagar;
    pendente_.reset();
    // A test's own writer has no such check: it deletes the file after its write.
    if (gravar && escrevendo_) return;
  }
  if (!apagar) return;
  std::error_code ec;
  std::filesystem::remove(arq_voo_, ec);
}

void Voo::esperar_gravacao() {
  std::unique_lock lk(trava_escrita_);
  cv_escrita_.wait(lk, [&] { return !pendente_ && !escrevendo_; });
}

void Voo::_entregar(Escrita e) {
  std::shared_ptr<Voo> eu = weak_from_this().lock();
  {
    std::lock_guard lk(trava_escrita_);
    if (arquivo_encerrado_) return;
    pendente_ = std::move(e);
    if (escritor_vivo_) return;
    escritor_vivo_ = true;
    // The thread lives while there is something to write and keeps the worker
    // alive meanwhile; a disk that never answers holds only it.
    if (eu) {
      std::thread([eu] { eu->_escritor(); }).detach();
      return;
    }
  }
  // A worker not owned by a shared_ptr (never so in the program): written here.
  _escritor();
}

void Voo::_escritor() {
  for (;;) {
    Escrita e;
    {
      std::lock_guard lk(trava_escrita_);
      if (!pendente_ || arquivo_encerrado_) {
        pendente_.reset();
        escritor_vivo_ = false;
        cv_escrita_.notify_all();
        return;
      }
      e = std::move(*pendente_);
      pendente_.reset();
      escrevendo_ = true;
    }
    std::string erro, motivo;
    bool desistiu = false;
    try {
      if (gravar)
        gravar(arq_voo_, e.texto);
      else
        gravar_atomico(arq_voo_, e.texto, Acesso::so_usuario, [this, &desistiu] {
          // The flight that ended during the flush never gets its file back.
          std::unique_lock lk(trava_escrita_);
          if (arquivo_encerrado_) {
            lk.unlock();
            desistiu = true;
          }
          return lk;
        });
    } catch (const ErroDisco& x) {
      erro = x.what();
      motivo = x.motivo;
    } catch (...) {
      erro = motivo = mensagem(std::current_exception());
    }
    bool apagar = false;
    {
      std::lock_guard lk(trava_escrita_);
      escrevendo_ = false;
      apagar = gravar && arquivo_encerrado_ && apagar_arquivo_;
    }
    if (apagar) {
      // The flight ended during this write: the file goes after it.
      std::error_code ec;
      std::filesystem::remove(arq_voo_, ec);
    }
    if (!erro.empty()) {
      log("Não consegui salvar o voo no disco: " + erro);
      if (!falhou_) _postar("disco", Json{{"ok", false}, {"motivo", motivo}});
      falhou_ = true;
    } else if (!desistiu) {
      if (falhou_) _postar("disco", Json{{"ok", true}});
      falhou_ = false;
      if (ao_salvar && e.registro) ao_salvar(*e.registro);
    }
    cv_escrita_.notify_all();
  }
}

bool Voo::enviar() {
  std::lock_guard envio(trava_envio_);
  std::vector<Posicao> posicoes;
  std::vector<Evento> eventos;
  {
    std::lock_guard lk(trava);
    posicoes.assign(r.posicoes.begin() + static_cast<std::ptrdiff_t>(enviados_pos),
                    r.posicoes.end());
    eventos.assign(r.eventos.begin() + static_cast<std::ptrdiff_t>(enviados_ev), r.eventos.end());
  }

  if (posicoes.empty() && eventos.empty()) {
    // Keep-alive: a failure is silent and the next tracked sample tries again.
    try {
      site::enviar_posicoes(site, voo_id, Json::array(), Json::array());
      ult_envio = relogio_.monotono();
    } catch (...) {
    }
    return true;
  }

  Json j_pos = Json::array();
  for (const Posicao& p : posicoes) j_pos.push_back(rastreio::para_json(p));
  Json j_ev = Json::array();
  for (const Evento& e : eventos) j_ev.push_back(rastreio::para_json(e));
  try {
    site::enviar_posicoes(site, voo_id, j_pos, j_ev);
  } catch (...) {
    // Due again in 10 s rather than a full interval.
    ult_envio = relogio_.monotono() - ENVIO_S + 10;
    log("Falha ao enviar posição: " + mensagem(std::current_exception()));
    return false;
  }
  {
    std::lock_guard lk(trava);
    enviados_pos += static_cast<long long>(posicoes.size());
    enviados_ev += static_cast<long long>(eventos.size());
  }
  ult_envio = relogio_.monotono();
  return true;
}

void Voo::salvar() {
  try {
    Json rastreador;
    Json registro;
    {
      std::lock_guard lk(trava);
      // A list shorter than what was converted would break the invariant the
      // cache relies on: start over rather than write a wrong record.
      if (salvos_ev_.size() > r.eventos.size() || salvos_pos_.size() > r.posicoes.size()) {
        salvos_ev_ = Json::array();
        salvos_pos_ = Json::array();
      }
      for (size_t i = salvos_ev_.size(); i < r.eventos.size(); ++i)
        salvos_ev_.push_back(rastreio::para_json(r.eventos[i]));
      for (size_t i = salvos_pos_.size(); i < r.posicoes.size(); ++i)
        salvos_pos_.push_back(rastreio::para_json(r.posicoes[i]));
      // para_dict of the tracker without its two long lists, which come from
      // the cache: the same record at a fraction of the cost.
      std::vector<Evento> eventos;
      std::vector<Posicao> posicoes;
      eventos.swap(r.eventos);
      posicoes.swap(r.posicoes);
      struct Devolver {
        rastreio::Rastreador& r;
        std::vector<Evento>& e;
        std::vector<Posicao>& p;
        ~Devolver() {
          r.eventos.swap(e);
          r.posicoes.swap(p);
        }
      } devolver{r, eventos, posicoes};
      rastreador = r.para_dict();
      registro = Json{{"versao", std::string(site::VERSAO)},
                      {"url", chave_diario.url},
                      {"info", info},
                      {"rastreador", nullptr},
                      {"enviados_pos", enviados_pos},
                      {"enviados_ev", enviados_ev},
                      {"salvo_em", relogio_.agora()}};
    }
    // The cached lists are lent to the record for the write and taken back,
    // also when the write fails (a list lost on the way is rebuilt next time).
    struct Retomar {
      Json& registro;
      Json& ev;
      Json& pos;
      ~Retomar() {
        Json& r = registro["rastreador"];
        ev = r["eventos"].is_array() ? std::move(r["eventos"]) : Json::array();
        pos = r["posicoes"].is_array() ? std::move(r["posicoes"]) : Json::array();
      }
    } retomar{registro, salvos_ev_, salvos_pos_};
    rastreador["eventos"] = std::move(salvos_ev_);
    rastreador["posicoes"] = std::move(salvos_pos_);
    registro["rastreador"] = std::move(rastreador);
    Escrita e{json_texto(registro), std::nullopt};
    if (ao_salvar) e.registro = registro;
    _entregar(std::move(e));
  } catch (...) {
    log("Não consegui salvar o voo no disco: " + mensagem(std::current_exception()));
  }
}

}  // namespace darevuze::voo
