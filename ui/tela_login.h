#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace darevuze::ui {

class App;
class Botao;
class Link;

// The airline's line on the login card, after "Razurad Virtual · ".
inline constexpr const char* LEMA = "diário de bordo dos nossos pilotos";

// The login screen: a white box on the dark background with the two entries, the
// "Entrar" button and the message line. Window thread only.
class TelaLogin : public QFrame {
 public:
  explicit TelaLogin(App& app);

  // Signs in with the two entries; nothing while a sign-in is under way.
  void entrar();
  // Replaces the message line.
  void mensagem(const QString& texto, const QString& cor);

  QLineEdit* campo_login() const { return login_; }
  QLineEdit* campo_senha() const { return senha_; }
  Botao* bt_entrar() const { return bt_entrar_; }
  QLabel* linha_mensagem() const { return msg_; }
  QLabel* versao() const { return versao_; }
  Link* link_config() const { return link_; }
  QWidget* caixa() const { return caixa_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void _posicionar();

  App& app_;
  QFrame* caixa_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLineEdit* senha_ = nullptr;
  Botao* bt_entrar_ = nullptr;
  QLabel* msg_ = nullptr;
  Link* link_ = nullptr;
  QLabel* versao_ = nullptr;
  QFrame* faixa_ = nullptr;
};

}  // namespace darevuze::ui
