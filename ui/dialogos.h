#pragma once

#include <QString>
#include <QWidget>

namespace darevuze::ui {

// The window's message boxes, all titled "Darevuze". Behind an interface so that
// tests answer them without a modal loop. Window thread only.
class Dialogos {
 public:
  enum class Resposta { sim, nao, cancelar };

  virtual ~Dialogos() = default;
  virtual bool perguntar_sim_nao(QWidget* pai, const QString& texto) = 0;
  // Yes / no / cancel; closing the box counts as cancel.
  virtual Resposta perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto) = 0;
  virtual void informar(QWidget* pai, const QString& texto) = 0;
  virtual void erro(QWidget* pai, const QString& texto) = 0;
};

// QMessageBox.
class DialogosQt : public Dialogos {
 public:
  bool perguntar_sim_nao(QWidget* pai, const QString& texto) override;
  Resposta perguntar_sim_nao_cancelar(QWidget* pai, const QString& texto) override;
  void informar(QWidget* pai, const QString& texto) override;
  void erro(QWidget* pai, const QString& texto) override;
};

}  // namespace darevuze::ui
