// darevuze-medir: the window's figures, outside the pilot's program.
//
//   darevuze-medir --partida [--teste]   ms from main() to the window's first paint
//   darevuze-medir --voo [--paginas]     one test flight flown unattended, for
//                                        bench/medir_voo.sh; before it, with
//                                        --paginas, each page shown idle in turn
//   darevuze-medir --entrada [--teste]   the pilot's program, whole; at its first
//                                        paint "medir: visivel", then it stays
//                                        open (bench/medir_custo.sh)
//
// "--voo" always flies in test mode. Once the profile is loaded it opens the mini
// panel, starts the first reservation, shows the flight page, sends the report at
// the arrival and quits. Every box is answered "yes" and written to the standard
// output, like the markers the script waits for: "medir: pid N",
// "medir: voo iniciado", "medir: chegada", "medir: enviado". With --paginas, each
// page of the menu is opened first and left alone: "medir: pagina KEY" once its
// loading has settled, "medir: fim da pagina" PAUSA_PAGINA later.

#include <QApplication>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "flight/voo.h"
#include "ui/app.h"
#include "ui/kit/tabela.h"
#include "ui/menu_lateral.h"
#include "ui/pagina_inicio.h"
#include "ui/programa.h"

namespace darevuze::ui {

namespace {

void marcar(const QString& texto) {
  QTextStream out(stdout);
  out << "medir: " << texto << "\n";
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
  void informar(QWidget*, const QString& texto) override {
    marcar("info: " + QString(texto).replace('\n', ' '));
  }
  void erro(QWidget*, const QString& texto) override {
    marcar("erro: " + QString(texto).replace('\n', ' '));
  }
  // Nothing is exported while measuring.
  QString arquivo_para_gravar(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
};

constexpr int ASSENTAR_MS = 3000;
constexpr int PAUSA_PAGINA_MS = 10000;

int medir_voo(bool paginas) {
  OpcoesApp o;
  o.teste = true;
  o.dialogos = std::make_shared<DialogosAutomaticos>();
  App app(o);
  app.show();
  marcar(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid()));

  enum class Passo { conectando, voando, chegou, enviando, fim } passo = Passo::conectando;
  bool avisado = false;
  QTimer relogio;
  // The pages' pass: no timer of this tool runs meanwhile but the one that ends
  // each page, so the wake-ups counted are the window's own.
  std::function<void(std::size_t)> visitar = [&](std::size_t k) {
    if (k == PAGINAS.size()) {
      paginas = false;
      app.ir(QStringLiteral("inicio"));
      relogio.start();
      return;
    }
    const QString chave = QString::fromUtf8(PAGINAS[k].chave);
    app.ir(chave);
    QTimer::singleShot(ASSENTAR_MS, &app, [&, chave, k] {
      marcar("pagina " + chave);
      QTimer::singleShot(PAUSA_PAGINA_MS, &app, [&, k] {
        marcar("fim da pagina");
        // The next page's first paint after the script has read its figures.
        QTimer::singleShot(1000, &app, [&, k] { visitar(k + 1); });
      });
    });
  };
  QObject::connect(&relogio, &QTimer::timeout, &app, [&] {
    switch (passo) {
      case Passo::conectando:
        if (!app.sessao().perfil() || app.sessao().aeroportos().empty()) return;
        if (paginas) {
          relogio.stop();
          visitar(0);
          return;
        }
        if (app.sessao().reservas().empty()) {
          marcar("erro: nenhuma reserva");
          QApplication::exit(1);
          return;
        }
        if (!app.mini()) app.alternar_mini();
        app.inicio()->tabela()->selecionar(app.inicio()->tabela()->id(0));
        app.controle().iniciar();
        passo = Passo::voando;
        return;
      case Passo::voando: {
        const auto& voo = app.controle().voo();
        if (!voo) return;
        if (!avisado) {
          avisado = true;
          marcar("voo iniciado");
        }
        std::lock_guard lk(voo->trava);
        if (!voo->r.terminou) return;
        passo = Passo::chegou;
        return;
      }
      case Passo::chegou:
        marcar("chegada");
        app.controle().encerrar();
        passo = Passo::enviando;
        return;
      case Passo::enviando:
        if (app.controle().voo()) return;
        marcar("enviado");
        passo = Passo::fim;
        // A moment for the script to read the figures before the program goes.
        QTimer::singleShot(2000, &app, [] { QApplication::exit(0); });
        return;
      case Passo::fim:
        return;
    }
  });
  relogio.start(500);
  return QApplication::exec();
}

// Reports the time from main() to the window's first paint, then quits.
class Cronometro : public QObject {
 public:
  explicit Cronometro(std::chrono::steady_clock::time_point t0) : t0_(t0) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !feito_) {
      feito_ = true;
      const auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count();
      QTextStream(stdout) << "primeira tela em " << QString::number(ms, 'f', 1) << " ms\n";
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::chrono::steady_clock::time_point t0_;
  bool feito_ = false;
};

// The pilot's start: the window as the program builds it, with the same flags.
int medir_partida(std::chrono::steady_clock::time_point t0, const QStringList& argumentos) {
  Cronometro cronometro(t0);
  QPointer<App> app = new App(ler_linha_comando(argumentos));
  app->setAttribute(Qt::WA_DeleteOnClose);
  app->installEventFilter(&cronometro);
  app->show();
  const int rc = QApplication::exec();
  delete app.data();
  return rc;
}

// Writes "medir: visivel" at the first paint of any widget, then steps aside.
class PrimeiraTela : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      marcar("visivel");
      qApp->removeEventFilter(this);
    }
    return QObject::eventFilter(o, e);
  }
};

// The pilot's start, from the single-copy guard on, unchanged but for the marker.
int medir_entrada(const QStringList& argumentos) {
  PrimeiraTela marcador;
  qApp->installEventFilter(&marcador);
  marcar(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid()));
  return rodar_programa(ler_linha_comando(argumentos));
}

}  // namespace
}  // namespace darevuze::ui

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  QApplication qa(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.contains("--voo")) return darevuze::ui::medir_voo(args.contains("--paginas"));
  if (args.contains("--partida")) return darevuze::ui::medir_partida(t0, args);
  if (args.contains("--entrada")) return darevuze::ui::medir_entrada(args);
  QTextStream(stderr)
      << "uso: darevuze-medir --partida [--teste] | --entrada [--teste] | --voo [--paginas]\n";
  return 2;
}
