#include "flight/controle_voo.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/caminho.h"
#include "base/disco.h"
#include "base/falha_disco.h"
#include "site/enderecos.h"
#include "site/pastas.h"
#include "sources/fonte_msfs.h"

namespace darevuze::voo {

namespace fs = std::filesystem;

namespace {

// Whether `registro` is a resume record this program could have written: an
// object with the tracker's state, the two counters and the info, each of its
// type. A tracker key that de_dict would drop for its type (a phase 7, a list
// that is not one) makes the record damaged, as garbage does: resuming it would
// fly a nonsense flight and lose what was before the crash.
bool registro_integro(const Json& registro, const Relogio& relogio) {
  if (!registro.is_object()) return false;
  const auto rastreador = registro.find("rastreador");
  if (rastreador == registro.end() || !rastreador->is_object()) return false;
  for (const char* chave : {"enviados_pos", "enviados_ev"}) {
    const auto it = registro.find(chave);
    if (it == registro.end()) return false;
    const auto n = inteiro_json(*it);
    if (!n || *n < 0) return false;
  }
  if (const auto info = registro.find("info"); info != registro.end() && !info->is_object())
    return false;
  if (const auto url = registro.find("url"); url != registro.end() && !url->is_string())
    return false;
  const Json refeito = rastreio::Rastreador::de_dict(*rastreador, relogio).para_dict();
  for (const auto& [chave, valor] : rastreador->items()) {
    const auto it = refeito.find(chave);
    if (it != refeito.end() && *it != valor) return false;
  }
  return true;
}

// Damaged copies of the resume file kept beside it.
constexpr std::size_t COPIAS_DANIFICADAS = 3;

// "voo_em_andamento.json" -> "voo_em_andamento.danificado-20250101-120000.json".
fs::path nome_danificado(const fs::path& arq, double agora, int n) {
  std::string carimbo;
  for (char c : rastreio::utc_de(agora))
    if (c == ' ')
      carimbo += '-';
    else if (c != '-' && c != ':')
      carimbo += c;
  std::string nome = utf8(arq.stem()) + ".danificado-" + carimbo;
  if (n > 1) nome += "-" + std::to_string(n);
  nome += utf8(arq.extension());
  return arq.parent_path() / fs::path(std::u8string(nome.begin(), nome.end()));
}

// Moves the damaged file aside and drops the oldest copies beyond the newest
// COPIAS_DANIFICADAS. Returns where it went; throws with the reason when the
// move fails (the file then stays where it was).
fs::path por_de_lado(const fs::path& arq, double agora) {
  std::error_code ec;
  fs::path destino;
  for (int n = 1; destino.empty() || fs::exists(destino, ec); ++n)
    destino = nome_danificado(arq, agora, n);
  if (const int e = falha_injetada(OperacaoDisco::renomear, destino))
    throw std::runtime_error(motivo_disco(e));
  fs::rename(arq, destino, ec);
  if (ec) throw std::runtime_error(motivo_disco(ec.value()));
  const std::string prefixo = utf8(arq.stem()) + ".danificado-";
  // Oldest first: by stamp ("20250101-120000"), then by the number after it.
  std::vector<std::pair<std::pair<std::string, long>, fs::path>> copias;
  for (fs::directory_iterator it(arq.parent_path().empty() ? "." : arq.parent_path(), ec), fim;
       !ec && it != fim; it.increment(ec)) {
    const std::string n = utf8(it->path().stem());
    if (n.rfind(prefixo, 0) != 0) continue;
    const std::string resto = n.substr(prefixo.size());
    const std::string carimbo = resto.substr(0, 15);
    const long numero = resto.size() > 16 ? std::strtol(resto.c_str() + 16, nullptr, 10) : 1;
    copias.push_back({{carimbo, numero}, it->path()});
  }
  std::sort(copias.begin(), copias.end());
  for (std::size_t i = 0; i + COPIAS_DANIFICADAS < copias.size(); ++i)
    fs::remove(copias[i].second, ec);
  return destino;
}

// A record is of the current site when it names the same address, or a former
// address of the airline.
bool mesmo_site(const Json& registro, const site::Site* atual) {
  const auto it = registro.find("url");
  if (it == registro.end() || !it->is_string()) return false;
  const auto& url = it->get_ref<const std::string&>();
  if (atual && url == atual->url()) return true;
  const auto& antigos = site::SITES_ANTIGOS();
  return std::any_of(antigos.begin(), antigos.end(), [&](const std::string& fragmento) {
    return !fragmento.empty() && url.find(fragmento) != std::string::npos;
  });
}

}  // namespace

BotoesVoo botoes(EstadoVoo estado) {
  switch (estado) {
    case EstadoVoo::sem_voo:
      return {true, false, false};
    case EstadoVoo::iniciando:
      return {false, false, false};
    case EstadoVoo::em_andamento:
      return {false, true, true};
    case EstadoVoo::encerrando:
      return {false, false, true};
    case EstadoVoo::falha_envio:
      return {false, true, true};
  }
  return {};
}

std::string mensagem_envio(const site::RespostaFim& r) {
  std::string situacao = r.status;
  if (r.status == "aprovado")
    situacao = "APROVADO ✔";
  else if (r.status == "pendente")
    situacao = "em análise pela administração";
  std::string m = "Voo enviado! Nota " + texto_enviado(r.nota) + " — " + situacao;
  for (const auto& o : r.observacoes) m += "\n• " + o;
  return m;
}

ControleVoo::ControleVoo(AnfitriaoVoo& anfitriao, Tarefas tarefas, OpcoesControle opcoes)
    : a_(anfitriao),
      tarefas_(std::move(tarefas)),
      o_(std::move(opcoes)),
      relogio_(o_.relogio ? *o_.relogio : relogio_sistema()) {
  // "--falhas" means nothing outside test mode.
  o_.falhas = o_.falhas && o_.teste;
}

ControleVoo::~ControleVoo() {
  if (voo_) voo_->parar.definir();
}

void ControleVoo::ao_mudar(std::function<void(const CicloVoo&)> f) {
  observadores_.push_back(std::move(f));
}

fs::path ControleVoo::arq_voo() const {
  return o_.arq_voo.empty() ? site::ARQ_VOO() : o_.arq_voo;
}

void ControleVoo::_mudar(EstadoVoo e, Json reserva) {
  ciclo_.estado = e;
  if (e == EstadoVoo::sem_voo) {
    ciclo_.voo_id = nullptr;
    ciclo_.reserva = nullptr;
  } else {
    if (voo_) ciclo_.voo_id = voo_->voo_id;
    if (!reserva.is_null()) ciclo_.reserva = std::move(reserva);
  }
  a_.botoes(botoes(e));
  for (const auto& f : observadores_) f(ciclo_);
}

bool ControleVoo::_esperar_fim(Voo& w) const {
  if (o_.esperar_fim) return o_.esperar_fim(w, ESPERA_FIM_S);
  // A worker never started has nothing to end.
  return !w.iniciado() || w.esperar_fim(ESPERA_FIM_S);
}

std::unique_ptr<fontes::Fonte> ControleVoo::_simulador() const {
  if (o_.simulador) return o_.simulador();
  return std::make_unique<fontes::FonteMSFS>();
}

std::pair<fontes::Coord, fontes::Coord> ControleVoo::_coords(const std::string& origem,
                                                             const std::string& destino,
                                                             Aeroportos tabela,
                                                             const site::Site* site) {
  // The table is loaded at connect; a start right after signing in may beat it.
  if (tabela.empty() && site)
    for (const auto& a : site::aeroportos(*site)) tabela[a.icao] = {a.lat, a.lon};
  auto achar = [&](const std::string& icao) {
    const auto it = tabela.find(icao);
    if (it == tabela.end())
      throw std::runtime_error("O aeroporto \"" + icao +
                               "\" não está na lista de aeroportos do site; o voo de teste precisa "
                               "da posição dele.");
    return it->second;
  };
  return {achar(origem), achar(destino)};
}

void ControleVoo::iniciar() {
  // Nothing to start, or a start or a flight already here: false.
  auto livre = [this] {
    if (!a_.site()) return false;
    if (voo_) {
      a_.ir("voo");
      return false;
    }
    // The start button is off while the start task runs; a key press lands here.
    return ciclo_.estado != EstadoVoo::iniciando;
  };
  if (!livre()) return;
  const auto r = a_.reserva_selecionada();
  if (!r) {
    a_.informar("Escolha uma reserva. Para reservar, use Reservar no menu.");
    return;
  }
  const auto s = a_.site();
  auto mesma_conta = [&] {
    const auto agora = a_.site();
    return agora && agora->url() == s->url() && agora->chave() == s->chave();
  };
  if (cancelando_.count(site::texto_id(r->id))) {
    a_.informar("Esta reserva está sendo cancelada.");
    return;
  }
  if (!o_.teste) {
    if (!a_.perguntar("Iniciar " + r->numero + " " + r->origem + " → " + r->destino + " com o " +
                          r->matricula +
                          "?\n\nEsteja no portão de origem, com o avião parado, antes de tirar o "
                          "calço.",
                      true))
      return;
    // The box ran the event loop: a resumed flight, another start, a sign-out
    // or another account may have come meanwhile, or the reservation's cancel.
    if (!livre() || !mesma_conta() || cancelando_.count(site::texto_id(r->id))) return;
  }

  _mudar(EstadoVoo::iniciando, r->id);
  struct Inicio {
    Json info;
    std::unique_ptr<fontes::Fonte> fonte;
    std::string tipo;
  };
  // Everything the task needs is copied now, on the window thread.
  tarefas_.em_thread(
      [s, id = r->id, origem = r->origem, destino = r->destino, teste = o_.teste,
       falhas = o_.falhas, tabela = a_.aeroportos(), relogio = &relogio_, simulador = o_.simulador,
       tipo = r->icao_tipo.value_or(r->modelo.value_or(""))]() -> Inicio {
        Inicio i;
        i.tipo = tipo;
        i.info = site::iniciar_voo(*s, id, teste ? "TESTE" : "MSFS");
        if (teste) {
          const auto [o, d] = _coords(origem, destino, tabela, s.get());
          i.fonte = std::make_unique<fontes::FonteTeste>(o, d, 24000, 240, falhas, *relogio);
        } else {
          i.fonte = simulador ? simulador() : std::make_unique<fontes::FonteMSFS>();
        }
        return i;
      },
      [this, s](Inicio& i) {
        try {
          _comecou(std::move(i.info), std::move(i.fonte), std::nullopt, s, std::move(i.tipo));
        } catch (...) {
          // A flight that came meanwhile keeps its own state.
          if (!voo_) _mudar(EstadoVoo::sem_voo);
          throw;
        }
      },
      [this] {
        if (!voo_) _mudar(EstadoVoo::sem_voo);
      });
}

void ControleVoo::_assumir(std::shared_ptr<Voo> w, Json info) {
  if (voo_) throw std::runtime_error("Já há um voo em andamento.");
  info_voo_ = std::move(info);
  cliente_ = std::make_shared<const site::Site>(w->site);
  desfecho_ = std::make_shared<Desfecho>();
  voo_ = std::move(w);
  _mudar(EstadoVoo::em_andamento);
}

bool ControleVoo::cancelar_reserva(const site::Reserva& r, std::function<void()> fim) {
  auto ocupado = [this] {
    if (!ciclo_.ocupado()) return false;
    a_.informar("Há um voo em andamento. Encerre ou cancele o voo primeiro.");
    return true;
  };
  const std::string id = site::texto_id(r.id);
  // Its cancel is on its way already: one call per reservation.
  if (ocupado() || cancelando_.count(id)) return false;
  if (!a_.perguntar("Cancelar a reserva do " + r.numero + " " + r.origem + " → " + r.destino + "?",
                    false))
    return false;
  // The box ran the event loop: a flight may have started or resumed meanwhile,
  // or another question sent this cancel.
  if (ocupado() || cancelando_.count(id)) return false;
  const auto s = a_.site();
  if (!s) return false;
  cancelando_.insert(id);
  auto terminou = [this, id, fim] {
    cancelando_.erase(id);
    if (fim) fim();
  };
  tarefas_.em_thread([s, id = r.id] { site::cancelar_reserva(*s, id); },
                     [this, terminou, numero = r.numero] {
                       terminou();
                       a_.log("Reserva do " + numero + " cancelada.");
                       a_.conectar();
                     },
                     terminou);
  return true;
}

void ControleVoo::_comecou(Json info, std::unique_ptr<fontes::Fonte> fonte,
                           std::optional<Json> registro, std::shared_ptr<const site::Site> cliente,
                           std::string tipo) {
  // Two workers would write the resume file in turn and upload to two flights.
  if (voo_)
    throw std::runtime_error("Já há um voo em andamento; o outro voo não foi iniciado aqui.");
  const bool novo = !registro;
  auto s = cliente ? std::move(cliente) : a_.site();
  if (!s) throw std::runtime_error("Sem conexão com o site: entre de novo para voar.");
  Json reserva = info.is_object() && info.contains("reserva_id") ? info["reserva_id"] : Json();
  info_voo_ = info;
  InicioDiario inicio;
  if (o_.diario) {
    inicio.piloto = a_.piloto();
    inicio.tipo = std::move(tipo);
  }
  voo_ = std::make_shared<Voo>(*s, std::move(info), std::move(fonte),
                               std::make_shared<FilaMensagens>(), std::move(registro), relogio_,
                               arq_voo(), o_.diario, std::move(inicio));
  cliente_ = std::move(s);
  desfecho_ = std::make_shared<Desfecho>();
  voo_->iniciar();
  _mudar(EstadoVoo::em_andamento, std::move(reserva));
  a_.voo_iniciado(info_voo_);
  a_.ir("voo");
  if (novo)
    a_.log("Voo " + texto_campo(info_voo_, "numero") + " iniciado (nº " +
           site::texto_id(voo_->voo_id) + "). Bom voo!");
}

void ControleVoo::encerrar() {
  if (!voo_) return;
  // Pressed again while the report is on its way: the first one stands.
  if (ciclo_.estado == EstadoVoo::encerrando) return;
  auto w = voo_;
  bool chegou = false;
  {
    std::lock_guard lk(w->trava);
    chegou = w->r.terminou;
  }
  if (!chegou) {
    if (!a_.perguntar("O Darevuze ainda não detectou a chegada (avião parado com motores "
                      "cortados).\nEnviar mesmo assim?",
                      false))
      return;
    // The box ran the event loop: the flight it asked about may be gone.
    if (voo_ != w || ciclo_.estado == EstadoVoo::encerrando) return;
  }

  w->parar.definir();
  _mudar(EstadoVoo::encerrando);
  // The flight's own client: the window's may be another account's by now.
  auto s = cliente_;
  auto esperar = o_.esperar_fim;
  tarefas_.em_thread(
      [w, s, comentario = a_.comentario(), relogio = &relogio_, diario = o_.diario,
       desfecho = desfecho_, esperar] {
        if (esperar)
          esperar(*w, ESPERA_FIM_S);
        else
          w->esperar_fim(ESPERA_FIM_S);
        // Uploads are serialised with any the worker still runs, so nothing goes twice.
        for (int i = 0; i < TENTATIVAS_ENVIO; ++i) {
          if (w->enviar()) break;
          Parada nunca;
          relogio->esperar(nunca, PAUSA_ENVIO_S);
        }
        Json relatorio;
        double quando = 0;
        {
          std::lock_guard lk(w->trava);
          quando = relogio->agora();
          relatorio = w->r.pirep(comentario);
        }
        if (diario) diario->relatorio(w->chave_diario, relatorio, quando);
        // Also when every upload failed: the site grades what it has.
        site::RespostaFim r;
        {
          std::lock_guard lk(desfecho->trava);
          r = site::finalizar_voo(*s, w->voo_id, relatorio);
          desfecho->avaliado = true;
        }
        // Graded: nothing may resume it, even if the window closes before it hears.
        w->encerrar_arquivo(true);
        // Here, not on the window thread: the site graded it even if the flight
        // was cancelled meanwhile.
        if (diario) diario->resposta(w->chave_diario, r.bruto);
        return r;
      },
      [this, w](const site::RespostaFim& r) {
        if (voo_ == w) {
          _enviado(r);
          return;
        }
        // The flight was cancelled meanwhile; the site took the report all the same.
        std::string m = mensagem_envio(r);
        std::replace(m.begin(), m.end(), '\n', ' ');
        a_.log(m);
      },
      [this, w] {
        if (voo_ == w) _mudar(EstadoVoo::falha_envio);
      });
}

void ControleVoo::_enviado(const site::RespostaFim& resposta) {
  const std::string m = mensagem_envio(resposta);
  std::string linha = m;
  std::replace(linha.begin(), linha.end(), '\n', ' ');
  a_.log(linha);
  a_.informar(m);
  a_.voo_avaliado(resposta);
  _fim_voo();
  a_.conectar();
  a_.ir("historico");
}

void ControleVoo::cancelar() {
  if (!voo_) return;
  const auto w = voo_;
  // The site has graded it already: the grade is on its way to the window.
  auto avaliado = [this] { return desfecho_ && desfecho_->avaliado; };
  if (avaliado()) return;
  if (!a_.perguntar("Cancelar este voo? Nada será registrado.", false)) return;
  // The box ran the event loop: the report may have been graded and the flight
  // ended meanwhile, or another flight taken its place. Nothing left to cancel.
  if (voo_ != w || avaliado()) return;
  w->parar.definir();
  if (o_.diario) o_.diario->cancelado(w->chave_diario);
  tarefas_.em_thread(
      [s = cliente_, id = w->voo_id, desfecho = desfecho_] {
        // The report's task may have had the grade meanwhile: the site keeps it.
        std::lock_guard lk(desfecho->trava);
        if (desfecho->avaliado) return false;
        site::cancelar_voo(*s, id);
        return true;
      },
      [this](bool cancelado) {
        if (cancelado) a_.log("Voo cancelado.");
      });
  _fim_voo();
}

void ControleVoo::_fim_voo() {
  if (voo_) {
    voo_->parar.definir();
    _esperar_fim(*voo_);
    // Whatever the worker still does, the flight's file is gone for good.
    voo_->encerrar_arquivo(true);
  }
  voo_.reset();
  cliente_.reset();
  desfecho_.reset();
  _mudar(EstadoVoo::sem_voo);
  a_.voo_encerrado();
  std::error_code ec;
  fs::remove(arq_voo(), ec);
}

bool ControleVoo::fechar() {
  if (!voo_) return true;
  if (!a_.perguntar("Há um voo em andamento. Fechar mesmo assim?\n\nO voo fica salvo: ao abrir o "
                    "Darevuze de novo, ele oferece para continuar.",
                    false))
    return false;
  // The box ran the event loop: a flight that ended meanwhile just lets the
  // window close; whichever flies now is stopped and stays resumable.
  if (voo_) {
    voo_->parar.definir();
    _esperar_fim(*voo_);
    // The file stays as the last save left it: a worker that outlives the wait
    // writes nothing more, as the next start may resume the flight meanwhile.
    voo_->encerrar_arquivo(false);
    if (o_.diario) o_.diario->nao_enviado(voo_->chave_diario);
  }
  return true;
}

void ControleVoo::_verificar_voo_salvo(const std::optional<site::VooAberto>& aberto) {
  // A start on its way would open a second worker beside the resumed one.
  if (voo_ || ciclo_.estado == EstadoVoo::iniciando) return;
  const fs::path arq = arq_voo();
  std::error_code ec;
  auto apagar = [&] { fs::remove(arq, ec); };

  std::optional<std::string> conteudo;
  try {
    conteudo = ler_arquivo_inteiro(arq);
  } catch (const std::exception& e) {
    // Unreadable is not damaged: the flight may be whole on the disk. The file
    // stays, and the next connect tries again.
    const std::string m = std::string("Não consegui ler o voo salvo (") + e.what() +
                          "). O arquivo fica no disco e o Darevuze tenta de novo na próxima "
                          "conexão.";
    a_.log(m);
    if (m != ilegivel_avisado_) a_.erro(m);
    ilegivel_avisado_ = m;
    return;
  }
  if (!conteudo) return;
  ilegivel_avisado_.clear();
  Json registro = Json::parse(*conteudo, nullptr, false);
  if (!registro_integro(registro, relogio_)) {
    // Truncated, garbage, NUL bytes after a crash, or the wrong types: kept
    // aside as evidence, and the pilot told where.
    try {
      const fs::path copia = por_de_lado(arq, relogio_.agora());
      a_.log("O voo salvo estava danificado e não pode ser retomado; cópia guardada em " +
             utf8(copia) + ".");
      a_.informar(
          "Há um voo salvo que o Darevuze não conseguiu ler: o arquivo está danificado e "
          "o voo não pode ser retomado.\n\nUma cópia foi guardada em:\n" +
          utf8(copia));
    } catch (const std::exception& e) {
      const std::string m = std::string(
                                "O voo salvo está danificado e não consegui guardá-lo à "
                                "parte (") +
                            e.what() + "); o arquivo fica onde está: " + utf8(arq) + ".";
      a_.log(m);
      a_.erro(m);
    }
    return;
  }
  Json info =
      registro.contains("info") && registro["info"].is_object() ? registro["info"] : Json::object();
  const auto s = a_.site();
  // The site's word decides: a flight it no longer holds open is never offered.
  const Json voo_id = info.contains("voo_id") ? info["voo_id"] : Json();
  if (!aberto || aberto->id != voo_id || !mesmo_site(registro, s.get())) {
    apagar();
    return;
  }
  const std::string numero = texto_campo(info, "numero"), origem = texto_campo(info, "origem"),
                    destino = texto_campo(info, "destino");
  // A reservation whose cancel is on its way is not flown meanwhile: the file
  // stays, and the connect after the cancel's answer asks again.
  const Json reserva = info.contains("reserva_id") ? info["reserva_id"] : Json();
  auto cancelando = [&] {
    return !reserva.is_null() && cancelando_.count(site::texto_id(reserva));
  };
  if (cancelando()) return;
  if (!a_.perguntar("Há um voo salvo em andamento:\n\n" + numero + " " + origem + " → " + destino +
                        "\nFase: " + texto_campo(registro["rastreador"], "fase") +
                        "\n\nContinuar este voo de onde parou?",
                    true))
    return;
  // The box ran the event loop: a flight started or resumed meanwhile, a flight
  // that ended and took the file with it, or a sign-out each leave nothing to
  // resume now, nor a cancel of its reservation sent meanwhile. The file stays
  // for the next connect when it is still there.
  if (voo_ || ciclo_.estado == EstadoVoo::iniciando || !fs::exists(arq, ec) || !a_.site() ||
      cancelando())
    return;

  std::unique_ptr<fontes::Fonte> fonte;
  try {
    if (o_.teste) {
      // The one site call of the window thread, and only while the table is empty.
      const auto [o, d] = _coords(origem, destino, a_.aeroportos(), a_.site().get());
      fonte = std::make_unique<fontes::FonteTeste>(o, d, 24000, 240, false, relogio_);
    } else {
      fonte = _simulador();
    }
  } catch (const std::exception& e) {
    // The file stays: the next connect asks again.
    a_.log(std::string("Erro: ") + e.what());
    a_.erro(e.what());
    return;
  }
  _comecou(std::move(info), std::move(fonte), std::move(registro));
  a_.log("Voo retomado. Volte ao simulador — o Darevuze reconecta sozinho.");
}

}  // namespace darevuze::voo
