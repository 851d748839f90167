// A copy of the program for the one-copy tests: the program's own start
// (rodar_programa) in test mode, its stored key in an in-memory store, its boxes
// written to standard output, one line each, instead of shown.
//   copia_filho KEY

#include <QApplication>
#include <cstdio>
#include <memory>

#include "tests/comum/chaveiro_falso.h"
#include "ui/programa.h"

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
  if (argc != 2) return 2;
  QApplication qa(argc, argv);
  darevuze::ui::OpcoesApp o;
  o.teste = true;
  auto loja = std::make_shared<darevuze::teste::ChaveiroFalso>();
  loja->entrada = argv[1];
  o.chaveiro = loja;
  o.dialogos = std::make_shared<DialogosImpressos>();
  return darevuze::ui::rodar_programa(std::move(o));
}
