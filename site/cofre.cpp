#include "site/cofre.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <qt6keychain/keychain.h>

#include "site/arquivo_chave.h"

namespace darevuze::site {

namespace {

// A hung D-Bus must not freeze the window.
constexpr int ESPERA_MS = 5000;
const char* const SERVICO = "Darevuze";
const char* const ENTRADA = "chave";

std::atomic<bool> g_sistema{false};

enum class Estado { ok, ausente, indisponivel };

struct Resultado {
  Estado estado = Estado::indisponivel;
  std::string valor;
};

// Runs one store job in a local event loop. On a time-out the job is left to
// finish and delete itself later; its reply is then ignored.
template <class Job, class Preparar, class Colher>
Resultado executar(Preparar preparar, Colher colher) {
  if (!QCoreApplication::instance()) return {};
  auto* job = new Job(QString::fromLatin1(SERVICO));
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(QString::fromLatin1(ENTRADA));
  preparar(*job);

  auto res = std::make_shared<Resultado>();
  auto pronto = std::make_shared<bool>(false);
  QEventLoop laco;
  QObject::connect(job, &QKeychain::Job::finished, &laco, [res, pronto, &laco, colher](QKeychain::Job* j) {
    switch (j->error()) {
      case QKeychain::NoError:
        res->estado = Estado::ok;
        res->valor = colher(*static_cast<Job*>(j));
        break;
      case QKeychain::EntryNotFound:
        res->estado = Estado::ausente;
        break;
      default:
        res->estado = Estado::indisponivel;
    }
    *pronto = true;
    laco.quit();
  });
  QTimer::singleShot(ESPERA_MS, &laco, &QEventLoop::quit);
  job->start();
  // finished may come before exec; a quit then would be lost.
  if (!*pronto) laco.exec();
  if (!*pronto) return {};
  return *res;
}

Resultado ler_sistema() {
  return executar<QKeychain::ReadPasswordJob>([](QKeychain::ReadPasswordJob&) {},
                                               [](QKeychain::ReadPasswordJob& j) {
                                                 return j.textData().toStdString();
                                               });
}

Resultado gravar_sistema(const std::string& chave) {
  return executar<QKeychain::WritePasswordJob>(
      [&](QKeychain::WritePasswordJob& j) { j.setTextData(QString::fromStdString(chave)); },
      [](QKeychain::WritePasswordJob&) { return std::string(); });
}

Resultado apagar_sistema() {
  return executar<QKeychain::DeletePasswordJob>([](QKeychain::DeletePasswordJob&) {},
                                                 [](QKeychain::DeletePasswordJob&) {
                                                   return std::string();
                                                 });
}

void anotar(const Resultado& r) { g_sistema = r.estado != Estado::indisponivel; }

}  // namespace

std::optional<std::string> Cofre::ler() {
  const Resultado r = ler_sistema();
  anotar(r);
  if (r.estado == Estado::ok && !r.valor.empty()) return r.valor;
  // Also when the store answers: the key may have been kept while it was down.
  return ler_arquivo_chave(ARQ_CHAVE());
}

void Cofre::gravar(const std::string& chave) {
  const Resultado r = gravar_sistema(chave);
  anotar(r);
  if (r.estado == Estado::ok) {
    apagar_arquivo_chave(ARQ_CHAVE());
    return;
  }
  gravar_arquivo_chave(ARQ_CHAVE(), chave);
}

void Cofre::apagar() {
  anotar(apagar_sistema());
  apagar_arquivo_chave(ARQ_CHAVE());
}

bool Cofre::sistema_disponivel() { return g_sistema; }

}  // namespace darevuze::site
