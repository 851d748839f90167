#include "ui/programa.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include "base/copia_unica.h"
#include "base/falhas.h"
#include "base/registro_disco.h"
#include "site/pastas.h"
#include "site/site.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace darevuze::ui {

namespace {

#ifdef _WIN32
// A Windows session that ends (log-off, shutdown) ends the process right after
// WM_ENDSESSION: that counts as a clean exit, and the log gets its last lines.
class FimDaSessao final : public QAbstractNativeEventFilter {
 public:
  FimDaSessao(MarcaExecucao& marca, RegistroDisco& registro) : marca_(marca), registro_(registro) {}
  bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) override {
    if (tipo != "windows_generic_MSG") return false;
    const MSG* m = static_cast<const MSG*>(mensagem);
    if (m->message == WM_ENDSESSION && m->wParam) {
      registro_.escrever(agora_texto() + "  Fim da sessão do Windows: o Darevuze fecha.");
      registro_.sincronizar();
      marca_.encerrar_limpo();
    }
    return false;
  }

 private:
  static std::string agora_texto() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
  }
  MarcaExecucao& marca_;
  RegistroDisco& registro_;
};
#endif

}  // namespace

int rodar_programa(OpcoesApp opcoes) {
  carregar_traducao_qt();
  if (!opcoes.dialogos) opcoes.dialogos = std::make_shared<DialogosQt>();
  const std::shared_ptr<Dialogos> dialogos = opcoes.dialogos;

  // Held until the program ends. A second copy would resume the same flight,
  // share its resume file and close its logbook record as not sent.
  const auto trava = site::ARQ_TRAVA();
  site::criar_pasta_cfg();
  CopiaUnica copia = CopiaUnica::tomar(trava);
  if (copia.estado() == CopiaUnica::Estado::ocupada) {
    // The first copy's marker, log and reports are its own: nothing here touches them.
    dialogos->informar(nullptr, QString::fromUtf8(JA_ABERTO));
    // After the box, while this copy still is the one in front and may hand that over.
    trazer_copia_para_frente(trava, "Darevuze — ");
    return 0;
  }

  // Without the lock two copies could resume and write one flight: refused,
  // with what stands in the way.
  if (copia.estado() == CopiaUnica::Estado::indisponivel) {
    dialogos->erro(nullptr,
                   QString::fromUtf8(SEM_TRAVA).arg(QString::fromStdString(copia.motivo())));
    return 1;
  }

  MarcaExecucao marca(site::ARQ_EXECUCAO());
  apagar_falhas_antigas(site::PASTA_FALHAS());
  // Shared with the writer's callback, which may outlive this frame's variables.
  auto app = std::make_shared<QPointer<App>>();
  auto registro = std::make_shared<RegistroDisco>(
      site::PASTA_REGISTROS(),
      QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss").toStdString(),
      // From the writer's thread; said on the log page only, once.
      [app](const std::string& motivo) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [app, motivo] {
          if (*app) (*app)->aviso_registro(QString::fromStdString(motivo));
        });
      });
  instalar_relatorio_falhas(site::PASTA_FALHAS(), std::string(site::VERSAO), registro->arquivo());
  opcoes.registro_disco = registro;
  opcoes.queda_anterior = marca.anterior_caiu();
  opcoes.queda_com_relatorio = marca.anterior_deixou_relatorio(site::PASTA_FALHAS());
  const bool teste = opcoes.teste;

  App* janela = new App(std::move(opcoes));
  *app = janela;
  janela->setAttribute(Qt::WA_DeleteOnClose);
  janela->show();
#ifdef _WIN32
  FimDaSessao fim_sessao(marca, *registro);
  QCoreApplication::instance()->installNativeEventFilter(&fim_sessao);
#endif
  // The crash handler's own test: only in test mode, never from the configuration.
  if (teste && qEnvironmentVariable("DAREVUZE_TESTE_QUEDA") == "1")
    QTimer::singleShot(1000, [] { provocar_falha(); });
  const int rc = QApplication::exec();
#ifdef _WIN32
  QCoreApplication::instance()->removeNativeEventFilter(&fim_sessao);
#endif
  delete app->data();
  registro->escrever(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString() +
                     "  Darevuze fechado.");
  registro.reset();
  marca.encerrar_limpo();
  return rc;
}

}  // namespace darevuze::ui
