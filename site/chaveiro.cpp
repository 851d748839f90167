/*
 * Reads, writes and deletes one credential store entry through QtKeychain jobs. Each operation
 * supplies a job type, a step that fills the job before it starts and a step that takes the value
 * from it afterwards; executar does the rest. The object keeps no state between calls, since each
 * job carries its own callback.
 */
#include "site/chaveiro.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QString>

namespace darevuze::site {

namespace {

const char* const SERVICO = "Darevuze";
const char* const ENTRADA = "chave";

class ChaveiroQt final : public Chaveiro {
 public:
  void ler(Pronto pronto) override {
    executar<QKeychain::ReadPasswordJob>(
        [](QKeychain::ReadPasswordJob&) {}, std::move(pronto),
        [](QKeychain::ReadPasswordJob& j) { return j.textData().toStdString(); });
  }
  void gravar(std::string valor, Pronto pronto) override {
    executar<QKeychain::WritePasswordJob>(
        [valor = std::move(valor)](QKeychain::WritePasswordJob& j) {
          j.setTextData(QString::fromStdString(valor));
        },
        std::move(pronto), [](QKeychain::WritePasswordJob&) { return std::string(); });
  }
  void apagar(Pronto pronto) override {
    executar<QKeychain::DeletePasswordJob>(
        [](QKeychain::DeletePasswordJob&) {}, std::move(pronto),
        [](QKeychain::DeletePasswordJob&) { return std::string(); });
  }

 private:
  // The job deletes itself after `finished`, which the job's own thread (this
  // one) delivers; nothing here waits for it.
  template <class Job, class Preparar, class Colher>
  void executar(Preparar preparar, Pronto pronto, Colher colher) {
    // The default Resposta has estado falha, so the caller hears of a failure before this call
    // returns.
    if (!QCoreApplication::instance()) {
      pronto({});
      return;
    }
    auto* job = new Job(QString::fromLatin1(SERVICO));
    job->setAutoDelete(true);
    // Where no secure store is available the job ends in an error, which becomes falha, instead of
    // keeping the key in plain text.
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(ENTRADA));
    preparar(*job);
    // Connected before start(), so the result cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [pronto = std::move(pronto), colher](QKeychain::Job* j) {
                       Resposta r;
                       switch (j->error()) {
                         case QKeychain::NoError:
                           r.estado = Estado::ok;
                           // The signal passes the base type; the cast holds because this handler
                           // is connected only to the Job created above.
                           r.valor = colher(*static_cast<Job*>(j));
                           break;
                         case QKeychain::EntryNotFound:
                           // Kept apart from falha so that callers can tell an empty store from
                           // one that did not work.
                           r.estado = Estado::ausente;
                           break;
                         default:
                           r.estado = Estado::falha;
                       }
                       pronto(std::move(r));
                     });
    job->start();
  }
};

}  // namespace

std::shared_ptr<Chaveiro> chaveiro_sistema() {
  return std::make_shared<ChaveiroQt>();
}

}  // namespace darevuze::site
