#pragma once

#include <QDialog>
#include <QLineEdit>

#include "flight/tarefas.h"
#include "ui/tarefa.h"

namespace darevuze::voo {
class ControleVoo;
}

namespace darevuze::ui {

class Botao;
class Dialogos;
class Sessao;

// Settings: site address, SimBrief user, optional key, and the sign-out when
// connected. Not modal, above the main window `janela`. Window thread only.
class DialogoConfig : public QDialog {
  Q_OBJECT

 public:
  DialogoConfig(Sessao& sessao, voo::Tarefas tarefas, Registrar log, Dialogos& dialogos,
                const voo::ControleVoo& controle, QWidget* janela);

  // "Salvar": stores address and key, updates the SimBrief user on the site,
  // closes, and reconnects when the account changed. Another address or key
  // while a flight is starting or flying is refused with a box, and nothing is
  // stored.
  void salvar();

  QLineEdit* campo_url() const { return url_; }
  QLineEdit* campo_simbrief() const { return simbrief_; }
  QLineEdit* campo_chave() const { return chave_; }
  Botao* bt_salvar() const { return bt_salvar_; }
  Botao* bt_fechar() const { return bt_fechar_; }
  Botao* bt_sair() const { return bt_sair_; }  // null without a connection

 signals:
  // "Sair da conta", after the dialog closed.
  void sair_pedido();

 private:
  Sessao& sessao_;
  voo::Tarefas tarefas_;
  Registrar log_;
  Dialogos& dialogos_;
  const voo::ControleVoo& controle_;
  QLineEdit* url_ = nullptr;
  QLineEdit* simbrief_ = nullptr;
  QLineEdit* chave_ = nullptr;
  Botao* bt_salvar_ = nullptr;
  Botao* bt_fechar_ = nullptr;
  Botao* bt_sair_ = nullptr;
};

}  // namespace darevuze::ui
