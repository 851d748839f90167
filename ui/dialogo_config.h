#pragma once

#include <QDialog>
#include <QLineEdit>

namespace darevuze::ui {

class App;
class Botao;

// Settings: site address, SimBrief user, optional key, and the sign-out when
// connected. Not modal, above the main window. Window thread only.
class DialogoConfig : public QDialog {
 public:
  explicit DialogoConfig(App& app);

  // "Salvar": stores address and key, updates the SimBrief user on the site,
  // closes, and reconnects when the account changed.
  void salvar();

  QLineEdit* campo_url() const { return url_; }
  QLineEdit* campo_simbrief() const { return simbrief_; }
  QLineEdit* campo_chave() const { return chave_; }
  Botao* bt_salvar() const { return bt_salvar_; }
  Botao* bt_fechar() const { return bt_fechar_; }
  Botao* bt_sair() const { return bt_sair_; }  // null without a connection

 private:
  App& app_;
  QLineEdit* url_ = nullptr;
  QLineEdit* simbrief_ = nullptr;
  QLineEdit* chave_ = nullptr;
  Botao* bt_salvar_ = nullptr;
  Botao* bt_fechar_ = nullptr;
  Botao* bt_sair_ = nullptr;
};

}  // namespace darevuze::ui
