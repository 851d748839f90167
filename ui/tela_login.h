#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>

#include "flight/tarefas.h"

namespace darevuze::ui {

class Botao;
class Link;
class Sessao;

// The airline's line on the login card, after "Razurad Virtual · ".
inline constexpr const char* LEMA = "diário de bordo dos nossos pilotos";

// The login screen: a white box on the dark background with the two entries, the
// "Entrar" button and the message line. A sign-in hands its key to the session,
// which connects. Window thread only.
class TelaLogin : public QFrame {
  Q_OBJECT

 public:
  // `logo` is shown full size when not null; `teste` marks the version line.
  TelaLogin(Sessao& sessao, voo::Tarefas tarefas, const QPixmap& logo, bool teste, QWidget* pai);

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
  Link* link_diario() const { return link_diario_; }
  QWidget* caixa() const { return caixa_; }

 signals:
  // The link "Configurações avançadas".
  void configuracoes_pedidas();
  // The link to the logbook, which needs no account.
  void diario_pedido();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void _posicionar();

  Sessao& sessao_;
  voo::Tarefas tarefas_;
  QFrame* caixa_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLineEdit* senha_ = nullptr;
  Botao* bt_entrar_ = nullptr;
  QLabel* msg_ = nullptr;
  Link* link_ = nullptr;
  Link* link_diario_ = nullptr;
  QLabel* versao_ = nullptr;
  QFrame* faixa_ = nullptr;
};

}  // namespace darevuze::ui
