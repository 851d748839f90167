#include "site/cofre.h"

#include <QObject>
#include <QTimer>
#include <utility>

#include "base/caminho.h"
#include "site/arquivo_chave.h"

namespace darevuze::site {

namespace fs = std::filesystem;
using Estado = Chaveiro::Estado;
using Resposta = Chaveiro::Resposta;

struct Cofre::Impl : std::enable_shared_from_this<Impl> {
  Impl(std::shared_ptr<Chaveiro> c, fs::path a, const Relogio& r, int espera, int repetir)
      : chaveiro(std::move(c)),
        arquivo(std::move(a)),
        relogio(r),
        espera_ms(espera),
        repetir_ms(repetir) {}

  std::shared_ptr<Chaveiro> chaveiro;
  const fs::path arquivo;
  const Relogio& relogio;
  const int espera_ms;
  const int repetir_ms;
  // Owns the timers: they die with this object.
  QObject contexto;
  Cofre* dono = nullptr;

  // What the store should hold, once a lookup reached it or the window said.
  bool valido = false;
  RegistroChave alvo;
  bool em_dia = false;         // the store holds alvo
  unsigned geracao = 0;        // one more at each definir()
  bool marca_gravada = false;  // a sign-out is written down in the file
  bool erro_dito = false;
  bool arquivo_dito = false;

  bool ocupado = false;  // a job is running within its time-out
  int atrasados = 0;     // jobs past their time-out, not answered yet
  bool repeticao_marcada = false;

  std::function<void(std::optional<std::string>)> ao_achar;
  bool achou = false;
  std::optional<std::string> achado;

  void erro(const std::string& m) {
    if (erro_dito) return;
    erro_dito = true;
    if (dono && dono->ao_erro) dono->ao_erro(m);
  }

  // One store job at a time. `fim` gets the answer, or a failure at the time-out;
  // an answer after the time-out goes to `tarde`.
  template <class Iniciar>
  void executar(Iniciar iniciar, std::function<void(Resposta)> fim,
                std::function<void(Resposta)> tarde) {
    ocupado = true;
    auto passo = std::make_shared<int>(0);  // 0 running, 1 answered, 2 timed out
    QTimer::singleShot(espera_ms, &contexto, [this, passo, fim] {
      if (*passo != 0) return;
      *passo = 2;
      ocupado = false;
      ++atrasados;
      fim(Resposta{});
    });
    std::weak_ptr<Impl> fraco = weak_from_this();
    iniciar([fraco, passo, fim, tarde](Resposta r) {
      const auto d = fraco.lock();
      if (!d) return;
      if (*passo == 0) {
        *passo = 1;
        d->ocupado = false;
        fim(std::move(r));
      } else if (*passo == 2) {
        *passo = 1;
        --d->atrasados;
        tarde(std::move(r));
      }
    });
  }

  void procurar() {
    const unsigned g = geracao;
    executar([c = chaveiro](Chaveiro::Pronto p) { c->ler(std::move(p)); },
             [this, g](Resposta r) {
               if (g == geracao) achar(r);
               sincronizar();
             },
             [this, g](Resposta r) {
               if (g == geracao) achar(r);
               sincronizar();
             });
  }

  // The store's and the file's records side by side: the later one wins, and
  // the loser is brought in line.
  void achar(const Resposta& r) {
    const auto f = ler_arquivo_chave(arquivo);
    std::optional<std::string> chave;
    if (r.estado == Estado::falha) {
      // What the store holds is unknown: the file's key serves for now, and
      // nothing is changed until a lookup reaches the store.
      if (f) chave = f->chave;
      marcar_repeticao();
    } else {
      std::optional<RegistroChave> s;
      if (r.estado == Estado::ok) s = ler_registro(r.valor);
      valido = true;
      if (f && (!s || f->em > s->em)) {
        // A key kept in the file while the store was down moves into it; a
        // sign-out the store never confirmed is done now.
        alvo = *f;
        em_dia = !s && !f->chave;
        if (em_dia) apagar_arquivo_chave(arquivo);
        marca_gravada = !f->chave;
      } else {
        alvo = s ? *s : RegistroChave{};
        em_dia = true;
        if (f) apagar_arquivo_chave(arquivo);
      }
      chave = alvo.chave;
    }
    if (achou && chave == achado) return;
    achou = true;
    achado = chave;
    if (ao_achar) ao_achar(chave);
  }

  void sincronizar() {
    if (!valido || em_dia || ocupado) return;
    if (atrasados > 0) {
      // Hung: the file keeps the change now; the store gets it when it answers.
      sem_cofre();
      return;
    }
    const RegistroChave r = alvo;
    auto tarde = [this](Resposta x) {
      // The store is alive again, and a late job may have changed it under us
      // (a key landing after a later sign-out).
      if (x.estado != Estado::falha && valido) em_dia = false;
      sincronizar();
    };
    if (r.chave) {
      executar(
          [c = chaveiro, v = texto_registro(r)](Chaveiro::Pronto p) { c->gravar(v, std::move(p)); },
          [this, r](Resposta x) { feito(r, x.estado == Estado::ok); }, tarde);
    } else {
      executar([c = chaveiro](Chaveiro::Pronto p) { c->apagar(std::move(p)); },
               [this, r](Resposta x) { feito(r, x.estado != Estado::falha); }, tarde);
    }
  }

  void feito(const RegistroChave& r, bool ok) {
    if (r != alvo) {
      // A newer change came while this job ran: its turn now.
      sincronizar();
      return;
    }
    if (ok) {
      // The store holds the key, or confirmed the deletion: the file has
      // nothing left to keep.
      em_dia = true;
      apagar_arquivo_chave(arquivo);
    } else {
      // Tried again later, never at once: a store that fails at once would
      // otherwise spin.
      sem_cofre();
    }
  }

  // The store failed or hangs: the key goes to the file (a sign-out is there already).
  void sem_cofre() {
    if (alvo.chave) {
      if (ler_arquivo_chave(arquivo) != alvo) {
        try {
          gravar_arquivo_chave(arquivo, alvo);
          if (!arquivo_dito && dono && dono->ao_aviso) {
            arquivo_dito = true;
            dono->ao_aviso(
                "O cofre de senhas do sistema não guardou a chave de acesso: ela ficou "
                "no arquivo " +
                utf8(arquivo) + ", que só este usuário pode ler.");
          }
        } catch (const std::exception& e) {
          erro(e.what());
        }
      }
    } else if (!marca_gravada) {
      erro(
          "Não foi possível apagar a chave de acesso guardada: o cofre de senhas não respondeu e o "
          "arquivo da chave não pôde ser gravado.");
    }
    if (atrasados == 0) marcar_repeticao();
  }

  void marcar_repeticao() {
    if (repeticao_marcada) return;
    repeticao_marcada = true;
    QTimer::singleShot(repetir_ms, &contexto, [this] {
      repeticao_marcada = false;
      if (ocupado || atrasados > 0) return;
      if (valido)
        sincronizar();
      else
        procurar();
    });
  }
};

Cofre::Cofre(std::shared_ptr<Chaveiro> chaveiro, fs::path arquivo, const Relogio& relogio,
             int espera_ms, int repetir_ms)
    : d_(std::make_shared<Impl>(std::move(chaveiro), std::move(arquivo), relogio, espera_ms,
                                repetir_ms)) {
  d_->dono = this;
}

Cofre::~Cofre() {
  d_->dono = nullptr;
  // A key the store has not confirmed goes to the file rather than be lost with
  // the window; if the store takes it after all, the next lookup finds the same
  // record in both and clears the file.
  if (d_->valido && !d_->em_dia && d_->alvo.chave && ler_arquivo_chave(d_->arquivo) != d_->alvo) {
    try {
      gravar_arquivo_chave(d_->arquivo, d_->alvo);
    } catch (...) {
    }
  }
}

void Cofre::procurar(std::function<void(std::optional<std::string>)> ao_achar) {
  d_->ao_achar = std::move(ao_achar);
  d_->achou = false;
  d_->procurar();
}

void Cofre::definir(std::optional<std::string> chave) {
  Impl& d = *d_;
  if (chave && chave->empty()) chave.reset();
  if (d.valido && d.alvo.chave == chave) return;
  ++d.geracao;
  d.valido = true;
  d.em_dia = false;
  d.erro_dito = false;
  d.alvo = RegistroChave{std::move(chave), d.relogio.agora()};
  d.marca_gravada = false;
  if (!d.alvo.chave) {
    // Written down before the store is asked: if the store fails, or the
    // program ends first, the key it holds cannot come back.
    try {
      gravar_arquivo_chave(d.arquivo, d.alvo);
      d.marca_gravada = true;
    } catch (...) {
      apagar_arquivo_chave(d.arquivo);
    }
  }
  d.sincronizar();
}

bool Cofre::em_dia() const {
  return d_->valido && d_->em_dia && !d_->ocupado;
}

}  // namespace darevuze::site
