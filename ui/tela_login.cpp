/*
 * Builds the login card and runs the sign-in typed into it. The constructor lays out the widgets
 * and wires Enter, the button and the two links; entrar() checks the entries, disables the button
 * and asks the site for a key in a background task. On success the key goes to the session with
 * the address it came from, and on failure the message line says so. The button's enabled state is
 * what marks a sign-in under way, so both endings of the task must restore it. The card, the top
 * strip and the version line sit in no layout, so _posicionar() places them by hand.
 */
#include "ui/tela_login.h"

#include <QFontMetrics>
#include <QTimer>

#include "site/mensagens.h"
#include "ui/kit/botao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/link.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

// The minimum width follows the font, plus 14 pixels of slack: with an average character of 7
// pixels, 34 characters give 7 * 34 + 14 = 252.
QLineEdit* entrada(QWidget* pai, int caracteres) {
  auto* e = new QLineEdit(pai);
  e->setFont(fonte_f(11));
  e->setMinimumWidth(QFontMetrics(e->font()).averageCharWidth() * caracteres + 14);
  return e;
}

QLabel* legenda(QWidget* pai, const QString& texto) {
  auto* r = rotulo(pai, texto, fonte_f(9), SUAVE);
  r->setAlignment(Qt::AlignLeft);
  return r;
}

}  // namespace

TelaLogin::TelaLogin(Sessao& sessao, voo::Tarefas tarefas, const QPixmap& logo, bool teste,
                     QWidget* pai)
    : QFrame(pai), sessao_(sessao), tarefas_(std::move(tarefas)) {
  setObjectName("tela_login");
  pintar_fundo(this, ESCURO);

  faixa_ = new QFrame(this);
  faixa_->setObjectName("login_faixa");
  pintar_fundo(faixa_, AMARELO);

  caixa_ = new QFrame(this);
  caixa_->setObjectName("login_caixa");
  pintar_fundo(caixa_, CARTAO);
  auto* lay = coluna(caixa_, 0, {34, 28, 34, 28});

  // Without a logo neither the label nor its spacing is added, so the card starts at the name with
  // no gap.
  if (!logo.isNull()) {
    auto* lg = new QLabel(caixa_);
    lg->setObjectName("login_logo");
    lg->setPixmap(logo);
    lg->setAlignment(Qt::AlignCenter);
    lay->addWidget(lg);
    lay->addSpacing(6);
  }
  auto* marca = rotulo(caixa_, "Darevuze", fonte_georgia(24), VINHO);
  marca->setAlignment(Qt::AlignCenter);
  lay->addWidget(marca);
  auto* lema = rotulo(caixa_, QStringLiteral("Razurad Virtual · %1").arg(QString::fromUtf8(LEMA)),
                      fonte_f(9), SUAVE);
  lema->setAlignment(Qt::AlignCenter);
  lay->addWidget(lema);
  lay->addSpacing(18);

  lay->addWidget(legenda(caixa_, "Código de piloto (ZIV001) ou e-mail"));
  lay->addSpacing(3);
  login_ = entrada(caixa_, 34);
  login_->setObjectName("login_login");
  login_->setAccessibleName("Código de piloto (ZIV001) ou e-mail");
  // The login kept in the configuration is filled in here, which also decides where the focus goes
  // at the end of the constructor.
  login_->setText(QString::fromStdString(sessao.cfg_texto("login")));
  lay->addWidget(login_);
  lay->addSpacing(10);
  lay->addWidget(legenda(caixa_, "Senha (a mesma do site)"));
  lay->addSpacing(3);
  senha_ = entrada(caixa_, 34);
  senha_->setObjectName("login_senha");
  senha_->setAccessibleName("Senha (a mesma do site)");
  senha_->setEchoMode(QLineEdit::Password);
  lay->addWidget(senha_);
  lay->addSpacing(16);

  bt_entrar_ = new Botao(caixa_, "Entrar", [this] { entrar(); });
  bt_entrar_->setObjectName("bt_entrar");
  bt_entrar_->atalho('E');
  lay->addWidget(bt_entrar_);
  lay->addSpacing(12);

  msg_ = rotulo(caixa_, "Na primeira vez você entra com a senha; depois o Darevuze lembra de você.",
                fonte_f(9), SUAVE);
  msg_->setObjectName("login_mensagem");
  msg_->setAlignment(Qt::AlignCenter);
  msg_->setWordWrap(true);
  // With the width fixed, a longer message wraps and makes the card taller instead of wider.
  msg_->setFixedWidth(300);
  lay->addWidget(msg_, 0, Qt::AlignHCenter);
  lay->addSpacing(10);

  QFont f = fonte_f(9);
  f.setUnderline(true);
  link_ = new Link(caixa_, "Configurações avançadas", [this] { emit configuracoes_pedidas(); });
  link_->setObjectName("login_config");
  link_->setFont(f);
  cor_texto(link_, VINHO);
  lay->addWidget(link_, 0, Qt::AlignHCenter);
  link_diario_ = new Link(caixa_, "Ver o diário de bordo", [this] { emit diario_pedido(); });
  link_diario_->setObjectName("login_diario");
  link_diario_->setFont(f);
  cor_texto(link_diario_, VINHO);
  lay->addWidget(link_diario_, 0, Qt::AlignHCenter);

  // The length is passed with the pointer, so the conversion doesn't depend on a terminating zero.
  QString v =
      QStringLiteral("versão %1").arg(QString::fromUtf8(site::VERSAO.data(), site::VERSAO.size()));
  if (teste) v += "  ·  MODO TESTE";
  versao_ = rotulo(this, v, fonte_f(9), "#B89A92");
  versao_->setObjectName("login_versao");
  versao_->setAlignment(Qt::AlignCenter);

  connect(login_, &QLineEdit::returnPressed, senha_, [this] { senha_->setFocus(); });
  // As the button: nothing while a sign-in is under way.
  connect(senha_, &QLineEdit::returnPressed, this, [this] { bt_entrar_->acionar(); });
  // The focus is set 100 ms later, from the event loop: on the login when it is empty, otherwise
  // on the password. With this screen as the timer's context, the call is dropped if the screen is
  // destroyed first.
  QTimer::singleShot(100, this,
                     [this] { (login_->text().isEmpty() ? login_ : senha_)->setFocus(); });
}

void TelaLogin::entrar() {
  // entrar() is public and can be called without the button, so the check is repeated here to keep
  // a second sign-in from starting beside the first.
  if (!bt_entrar_->habilitado()) return;
  // Spaces around the login are dropped, so one made only of spaces counts as empty; the password
  // is taken exactly as typed.
  const std::string login = login_->text().trimmed().toStdString();
  const std::string senha = senha_->text().toStdString();
  if (login.empty() || senha.empty()) {
    mensagem("Informe o código (ou e-mail) e a senha.", VERMELHO);
    return;
  }
  bt_entrar_->habilitar(false);
  mensagem("Entrando…", SUAVE);
  // The address is read once and used both for the call and for the key's owner, so a
  // configuration changed during the sign-in can't tie the key to another site.
  const std::string url = sessao_.cfg_texto("url");
  auto s = std::make_shared<const site::Site>(url);
  // The task holds its own reference to the client and copies of both texts, so it needs nothing
  // from this function's stack or from the entries once it runs.
  tarefas_.em_thread([s, login, senha] { return site::entrar(*s, login, senha); },
                     [this, login, url](const std::string& chave) {
                       bt_entrar_->habilitar();
                       senha_->clear();
                       // The key belongs to the site that issued it.
                       sessao_.entrar(chave, login, url);
                     },
                     [this] {
                       // The password stays in its entry after a failure, so it can be corrected;
                       // only a success clears it.
                       bt_entrar_->habilitar();
                       mensagem("Não deu certo — confira o código e a senha.", VERMELHO);
                     });
}

void TelaLogin::mensagem(const QString& texto, const QString& cor) {
  msg_->setText(texto);
  cor_texto(msg_, cor);
  // A new text can change the card's height without any resize of the window, so the card is
  // centred again here.
  _posicionar();
}

void TelaLogin::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  _posicionar();
}

// The card is centred slightly above the middle, at 48% of the height: in a window 1000 high, a
// card 400 high starts at 480 - 200 = 280. The version line is centred at 97%.
void TelaLogin::_posicionar() {
  faixa_->setGeometry(0, 0, width(), 4);
  caixa_->adjustSize();
  const QSize c = caixa_->sizeHint();
  caixa_->setGeometry((width() - c.width()) / 2, static_cast<int>(height() * 0.48) - c.height() / 2,
                      c.width(), c.height());
  versao_->adjustSize();
  const QSize v = versao_->sizeHint();
  versao_->setGeometry((width() - v.width()) / 2,
                       static_cast<int>(height() * 0.97) - v.height() / 2, v.width(), v.height());
}

}  // namespace darevuze::ui
