#include <QApplication>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <chrono>

#include "ui/app.h"
#include "ui/capturas.h"
#include "ui/dialogos.h"
#include "ui/medicao.h"

namespace {

// Reports the time from main() to the window's first paint, and quits when asked.
class Cronometro : public QObject {
 public:
  Cronometro(std::chrono::steady_clock::time_point t0, bool sair) : t0_(t0), sair_(sair) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !feito_) {
      feito_ = true;
      const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count();
      QTextStream(stdout) << "primeira tela em " << QString::number(ms, 'f', 1) << " ms\n";
      if (sair_) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::chrono::steady_clock::time_point t0_;
  bool sair_;
  bool feito_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  QApplication qa(argc, argv);
  darevuze::ui::carregar_traducao_qt();
  const QStringList args = QApplication::arguments();

  const auto i = args.indexOf("--capturas");
  if (i >= 0) {
    if (i + 1 >= args.size()) {
      QTextStream(stderr) << "uso: darevuze --capturas PASTA\n";
      return 2;
    }
    return darevuze::ui::capturar(args[i + 1]);
  }

  if (args.contains("--medir-voo")) return darevuze::ui::medir_voo(args);

  Cronometro cronometro(t0, args.contains("--medir-partida"));
  QPointer<darevuze::ui::App> app = new darevuze::ui::App(darevuze::ui::ler_linha_comando(args));
  app->setAttribute(Qt::WA_DeleteOnClose);
  if (args.contains("--medir-partida")) app->installEventFilter(&cronometro);
  app->show();
  const int rc = QApplication::exec();
  delete app.data();
  return rc;
}
