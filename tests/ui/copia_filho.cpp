// A copy of the program for the one-copy and crash tests: the program's own
// start (rodar_programa) in test mode, its stored key in an in-memory store, its
// boxes written to standard output, one line each, instead of shown.
//   copia_filho KEY [fechar | fim-sessao]
// "fechar": the window is closed 1.5 s after the start, as the pilot would.
// "fim-sessao" (Windows): the window gets the messages of a Windows session
// that ends, then the process is ended as Windows ends it.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/comum/chaveiro_falso.h"
#include "ui/programa.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

class DialogosImpressos final : public darevuze::ui::Dialogos {
 public:
  bool perguntar_sim_nao(QWidget*, const QString& texto, Resposta) override {
    escrever("pergunta", texto);
    return false;
  }
  Resposta perguntar_sim_nao_cancelar(QWidget*, const QString& texto, Resposta) override {
    escrever("pergunta", texto);
    return Resposta::cancelar;
  }
  void informar(QWidget*, const QString& texto) override { escrever("info", texto); }
  void erro(QWidget*, const QString& texto) override { escrever("erro", texto); }
  QString arquivo_para_gravar(QWidget*, const QString& titulo, const QString&,
                              const QString&) override {
    escrever("arquivo", titulo);
    return {};
  }

 private:
  static void escrever(const char* tipo, QString texto) {
    texto.replace('\n', "\\n");
    std::printf("%s: %s\n", tipo, texto.toUtf8().constData());
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  QApplication qa(argc, argv);
  const char* depois = argc == 3 ? argv[2] : "";
  if (std::strcmp(depois, "fechar") == 0)
    QTimer::singleShot(1500, [] { QApplication::closeAllWindows(); });
#ifdef _WIN32
  if (std::strcmp(depois, "fim-sessao") == 0)
    QTimer::singleShot(1500, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != "app") continue;
        const HWND h = reinterpret_cast<HWND>(w->winId());
        SendMessageW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        SendMessageW(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
      }
      TerminateProcess(GetCurrentProcess(), 0);
    });
#endif
  darevuze::ui::OpcoesApp o;
  o.teste = true;
  auto loja = std::make_shared<darevuze::teste::ChaveiroFalso>();
  loja->entrada = argv[1];
  o.chaveiro = loja;
  o.dialogos = std::make_shared<DialogosImpressos>();
  return darevuze::ui::rodar_programa(std::move(o));
}
