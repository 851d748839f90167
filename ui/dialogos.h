#pragma once

#include <QString>
#include <QWidget>

namespace darevuze::ui {

// The window's message boxes, all titled "Darevuze", with Portuguese buttons.
// Behind an interface so that tests answer them without a modal loop. A box runs
// the event loop while it is open: whoever asks checks afterwards that what it
// asked about still holds. Window thread only.
class Dialogos {
 public:
  enum class Resposta { sim, nao, cancelar };

  virtual ~Dialogos() = default;
  // "Sim" / "Não". Enter gives `padrao`; Escape, or closing the box, gives "Não".
  virtual bool perguntar_sim_nao(QWidget* pai, const QString& texto, Resposta padrao) = 0;
  // "Sim" / "Não" / "Cancelar". Enter gives `padrao`; Escape, or closing the box,
  // gives "Cancelar".
  virtual Resposta perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto,
                                              Resposta padrao) = 0;
  virtual void informar(QWidget* pai, const QString& texto) = 0;
  virtual void erro(QWidget* pai, const QString& texto) = 0;
  // A file to write, from the save dialog titled `titulo`, starting at `sugestao`
  // (a full path) and showing the files `filtro` names ("GPX (*.gpx)"). The
  // whole name: one typed without a suffix gets the filter's before the dialog
  // asks about replacing a file that exists, so the caller writes exactly this
  // name and asks nothing more. Empty when the pilot gives up.
  virtual QString arquivo_para_gravar(QWidget* pai, const QString& titulo, const QString& sugestao,
                                      const QString& filtro) = 0;
  // The box after a run that ended unexpectedly: "Abrir pasta", "Criar pacote
  // para o suporte…" and "Fechar" (also Escape). Answered as an information box
  // where a test does not say otherwise.
  enum class EscolhaQueda { fechar, abrir_pasta, criar_pacote };
  virtual EscolhaQueda avisar_queda(QWidget* pai, const QString& texto) {
    informar(pai, texto);
    return EscolhaQueda::fechar;
  }
};

// QMessageBox.
class DialogosQt : public Dialogos {
 public:
  bool perguntar_sim_nao(QWidget* pai, const QString& texto, Resposta padrao) override;
  Resposta perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto, Resposta padrao) override;
  void informar(QWidget* pai, const QString& texto) override;
  void erro(QWidget* pai, const QString& texto) override;
  QString arquivo_para_gravar(QWidget* pai, const QString& titulo, const QString& sugestao,
                              const QString& filtro) override;
  EscolhaQueda avisar_queda(QWidget* pai, const QString& texto) override;
};

// Loads Qt's own Brazilian Portuguese texts (context menus of entries, file
// dialogs...): from "translations" beside the executable, as the Windows package
// ships them, else from Qt's installation. False when neither has them; the
// boxes above name their buttons themselves either way. Window thread, once.
bool carregar_traducao_qt();

}  // namespace darevuze::ui
