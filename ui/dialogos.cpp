#include "ui/dialogos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

namespace darevuze::ui {

namespace {

const QString TITULO = QStringLiteral("Darevuze");

// The button texts are set here, so they read right also without Qt's own
// translation file.
const struct {
  QMessageBox::StandardButton botao;
  const char* texto;
} TEXTOS[] = {{QMessageBox::Yes, "Sim"},
              {QMessageBox::No, "Não"},
              {QMessageBox::Cancel, "Cancelar"},
              {QMessageBox::Ok, "OK"}};

QMessageBox::StandardButton botao(Dialogos::Resposta r) {
  switch (r) {
    case Dialogos::Resposta::sim:
      return QMessageBox::Yes;
    case Dialogos::Resposta::nao:
      return QMessageBox::No;
    case Dialogos::Resposta::cancelar:
      break;
  }
  return QMessageBox::Cancel;
}

// A modal box; `seguro` answers Escape and the window's close button.
QMessageBox::StandardButton mostrar(QWidget* pai, QMessageBox::Icon icone, const QString& texto,
                                    QMessageBox::StandardButtons botoes,
                                    QMessageBox::StandardButton padrao,
                                    QMessageBox::StandardButton seguro) {
  QMessageBox m(icone, TITULO, texto, botoes, pai);
  // The site's own words come here: markup shown as typed, and no link to click.
  m.setTextFormat(Qt::PlainText);
  for (const auto& t : TEXTOS)
    if (QAbstractButton* b = m.button(t.botao)) b->setText(QString::fromUtf8(t.texto));
  m.setDefaultButton(padrao);
  m.setEscapeButton(seguro);
  const int r = m.exec();
  // The keyboard goes back to the window that asked (a window manager does it,
  // but not every one, and a bare X server none).
  if (pai && pai->window()->isVisible()) pai->window()->activateWindow();
  return botoes.testFlag(static_cast<QMessageBox::StandardButton>(r))
             ? static_cast<QMessageBox::StandardButton>(r)
             : seguro;
}

}  // namespace

bool DialogosQt::perguntar_sim_nao(QWidget* pai, const QString& texto, Resposta padrao) {
  // A box without "Cancelar" cannot have it as default: `padrao` cancelar falls on "Não" here,
  // just as nao does.
  const auto p = padrao == Resposta::sim ? QMessageBox::Yes : QMessageBox::No;
  return mostrar(pai, QMessageBox::Question, texto, QMessageBox::Yes | QMessageBox::No, p,
                 QMessageBox::No) == QMessageBox::Yes;
}

Dialogos::Resposta DialogosQt::perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto,
                                                          Resposta padrao) {
  switch (mostrar(pai, QMessageBox::Question, texto,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, botao(padrao),
                  QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return Resposta::sim;
    case QMessageBox::No:
      return Resposta::nao;
    default:
      return Resposta::cancelar;
  }
}

void DialogosQt::informar(QWidget* pai, const QString& texto) {
  mostrar(pai, QMessageBox::Information, texto, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogosQt::erro(QWidget* pai, const QString& texto) {
  mostrar(pai, QMessageBox::Critical, texto, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

QString DialogosQt::arquivo_para_gravar(QWidget* pai, const QString& titulo,
                                        const QString& sugestao, const QString& filtro) {
  QFileDialog d(pai, titulo);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setNameFilter(filtro);
  // The filter's suffix goes on a name typed without one before the dialog asks
  // whether to replace a file that exists: the file it asks about is the file
  // returned, and nothing is replaced unasked after it closes.
  static const QRegularExpression SUFIXO(QStringLiteral("\\*\\.([^\\s;)]+)"));
  // "GPX (*.gpx)" gives "gpx"; with several patterns, as in "(*.gpx *.xml)", the first one counts.
  d.setDefaultSuffix(SUFIXO.match(filtro).captured(1));
  const QFileInfo i(sugestao);
  d.setDirectory(i.absolutePath());
  d.selectFile(i.fileName());
  if (d.exec() != QDialog::Accepted) return {};
  return d.selectedFiles().value(0);
}

Dialogos::EscolhaQueda DialogosQt::avisar_queda(QWidget* pai, const QString& texto) {
  QMessageBox m(QMessageBox::Warning, TITULO, texto, QMessageBox::NoButton, pai);
  QPushButton* pasta = m.addButton(QStringLiteral("Abrir pasta"), QMessageBox::ActionRole);
  QPushButton* pacote =
      m.addButton(QString::fromUtf8("Criar pacote para o suporte…"), QMessageBox::ActionRole);
  QPushButton* fechar = m.addButton(QStringLiteral("Fechar"), QMessageBox::RejectRole);
  pasta->setAccessibleName(pasta->text());
  pacote->setAccessibleName(pacote->text());
  m.setDefaultButton(fechar);
  m.setEscapeButton(fechar);
  m.exec();
  if (m.clickedButton() == pasta) return EscolhaQueda::abrir_pasta;
  if (m.clickedButton() == pacote) return EscolhaQueda::criar_pacote;
  return EscolhaQueda::fechar;
}

bool carregar_traducao_qt() {
  const QString nome = QStringLiteral("qtbase_pt_BR");
  const QStringList pastas = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& pasta : pastas) {
    // The application owns the translator, which must outlive this call because Qt goes on using
    // the installed object; one that did not load or install is deleted before the next folder is
    // tried.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (t->load(nome, pasta) && QCoreApplication::installTranslator(t)) return true;
    delete t;
  }
  return false;
}

}  // namespace darevuze::ui
