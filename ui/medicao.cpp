/*
 * Drives one unattended flight through the App with a timer that ticks every half second. Each
 * tick looks at the current step and moves on when the app has reached the state that step waits
 * for: profile and airports loaded, flight object present and finished, flight object gone again.
 * Progress goes to the standard output as markers for a script.
 */
#include "ui/medicao.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <mutex>

#include "flight/voo.h"
#include "ui/app.h"
#include "ui/kit/tabela.h"
#include "ui/pagina_inicio.h"

namespace darevuze::ui {

namespace {

void marcar(const QString& texto) {
  QTextStream out(stdout);
  out << "medir: " << texto << "\n";
  // Flushed at once, because output to a pipe is otherwise held back and a waiting script would
  // see the marker late.
  out.flush();
}

// Nobody sits at the window: every question is a yes, every box a line.
class DialogosAutomaticos : public Dialogos {
 public:
  bool perguntar_sim_nao(QWidget*, const QString& texto, Resposta) override {
    marcar("pergunta: " + QString(texto).replace('\n', ' '));
    return true;
  }
  Resposta perguntar_sim_nao_cancelar(QWidget*, const QString& texto, Resposta) override {
    marcar("pergunta: " + QString(texto).replace('\n', ' '));
    return Resposta::sim;
  }
  void informar(QWidget*, const QString& texto) override { marcar("info: " + QString(texto).replace('\n', ' ')); }
  void erro(QWidget*, const QString& texto) override { marcar("erro: " + QString(texto).replace('\n', ' ')); }
};

}  // namespace

int medir_voo(const QStringList& argumentos) {
  OpcoesApp o = ler_linha_comando(argumentos);
  if (!o.teste) {
    QTextStream(stderr) << "--medir-voo precisa de --teste\n";
    return 2;
  }
  o.dialogos = std::make_shared<DialogosAutomaticos>();
  App app(o);
  app.show();
  marcar(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid()));

  enum class Passo { conectando, voando, chegou, enviando, fim } passo = Passo::conectando;
  bool avisado = false;
  QTimer relogio;
  // Capturing the locals by reference works because exec() below keeps this function running while
  // the timer ticks.
  QObject::connect(&relogio, &QTimer::timeout, &app, [&] {
    switch (passo) {
      case Passo::conectando:
        if (!app.eu || app.aeroportos.empty()) return;
        if (app.reservas.empty()) {
          marcar("erro: nenhuma reserva");
          QApplication::exit(1);
          return;
        }
        if (!app.mini) app.alternar_mini();
        app.inicio()->tabela()->selecionar(app.inicio()->tabela()->id(0));
        app.iniciar();
        passo = Passo::voando;
        return;
      case Passo::voando: {
        if (!app.voo) return;
        if (!avisado) {
          avisado = true;
          marcar("voo iniciado");
        }
        // The lock lasts for this tick; encerrar runs on the next one, after it has been released.
        std::lock_guard lk(app.voo->trava);
        if (!app.voo->r.terminou) return;
        passo = Passo::chegou;
        return;
      }
      case Passo::chegou:
        marcar("chegada");
        app.encerrar();
        passo = Passo::enviando;
        return;
      case Passo::enviando:
        // The flight object disappearing is what marks the report as sent.
        if (app.voo) return;
        marcar("enviado");
        passo = Passo::fim;
        // A moment for the script to read the figures before the program goes.
        QTimer::singleShot(2000, &app, [] { QApplication::exit(0); });
        return;
      // The timer keeps ticking during those two seconds, so this step must do nothing.
      case Passo::fim:
        return;
    }
  });
  relogio.start(500);
  return QApplication::exec();
}

}  // namespace darevuze::ui
