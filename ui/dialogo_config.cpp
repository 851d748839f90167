/*
 * Fills a settings form from the session and writes it back in one go. Fields are read only when
 * the pilot saves: the address and the flight in progress are checked first, then address and key
 * go to the session, then a changed SimBrief name goes to the site in a task, and last the dialog
 * closes and may reconnect. The dialog keeps references to the session, the dialogs and the flight
 * control, so these must outlive it.
 */
#include "ui/dialogo_config.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "flight/controle_voo.h"
#include "site/enderecos.h"
#include "site/mensagens.h"
#include "site/origem.h"
#include "ui/dialogos.h"
#include "ui/kit/botao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

// Adds a caption with its entry below to `lay` and returns the entry, owned by `pai`. The caption
// is a separate label, so its text is also given to the entry as its accessible name.
QLineEdit* campo(QWidget* pai, QVBoxLayout* lay, const QString& legenda, const QString& texto) {
  lay->addWidget(rotulo(pai, legenda, fonte_f(9), SUAVE));
  lay->addSpacing(3);
  auto* e = new QLineEdit(texto, pai);
  e->setAccessibleName(legenda);
  e->setFont(fonte_f(10));
  e->setMinimumWidth(QFontMetrics(e->font()).averageCharWidth() * 52 + 14);
  lay->addWidget(e);
  lay->addSpacing(10);
  return e;
}

}  // namespace

DialogoConfig::DialogoConfig(Sessao& sessao, voo::Tarefas tarefas, Registrar log,
                             Dialogos& dialogos, const voo::ControleVoo& controle, QWidget* janela)
    : QDialog(janela),
      sessao_(sessao),
      tarefas_(std::move(tarefas)),
      log_(std::move(log)),
      dialogos_(dialogos),
      controle_(controle) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Configurações");
  setModal(false);
  setObjectName("dialogo_config");
  pintar_fundo(this, CARTAO);
  auto* lay = coluna(this, 0, {20, 16, 20, 16});
  // The window follows its layout's size hint, so the pilot cannot resize it.
  lay->setSizeConstraint(QLayout::SetFixedSize);

  std::string url = sessao.cfg_texto("url");
  if (url.empty()) url = site::SITE_PADRAO();
  url_ = campo(this, lay, "Endereço do site", QString::fromStdString(url));
  url_->setObjectName("cfg_url");
  const std::string sb = sessao.perfil() ? sessao.perfil()->simbrief_usuario.value_or("") : "";
  simbrief_ = campo(this, lay, "Usuário do SimBrief (para o briefing)", QString::fromStdString(sb));
  simbrief_->setObjectName("cfg_simbrief");
  chave_ = campo(this, lay, "Chave do Darevuze (opcional — só se preferir o jeito antigo)",
                 QString::fromStdString(sessao.cfg_texto("chave")));
  chave_->setObjectName("cfg_chave");
  chave_->setEchoMode(QLineEdit::Password);
  lay->addSpacing(4);

  auto* botoes = new QWidget(this);
  auto* lb = linha(botoes, 8);
  bt_salvar_ = new Botao(
      botoes, "Salvar", [this] { salvar(); }, "principal");
  bt_salvar_->setObjectName("cfg_salvar");
  bt_salvar_->atalho('S');
  bt_salvar_->setDefault(true);  // Enter in a field saves
  bt_fechar_ = new Botao(
      botoes, "Fechar", [this] { close(); }, "secundario");
  bt_fechar_->setObjectName("cfg_fechar");
  bt_fechar_->atalho('F');
  lb->addWidget(bt_salvar_);
  lb->addWidget(bt_fechar_);
  lb->addStretch(1);
  if (sessao.site()) {
    bt_sair_ = new Botao(
        botoes, "Sair da conta",
        [this] {
          // Closing only schedules the deletion, so the signal can still be sent from this object.
          close();
          emit sair_pedido();
        },
        "claro");
    bt_sair_->setObjectName("cfg_sair");
    bt_sair_->atalho('A');
    lb->addWidget(bt_sair_);
  }
  lay->addWidget(botoes);
}

// Both refusals return before anything is stored and leave the dialog open with the typed text.
void DialogoConfig::salvar() {
  std::string url = url_->text().trimmed().toStdString();
  if (url.empty()) url = site::SITE_PADRAO();
  const std::string chave = chave_->text().trimmed().toStdString();
  if (const auto motivo = site::motivo_sem_tls(url)) {
    dialogos_.erro(this, QString::fromStdString("O endereço não foi salvo: " + *motivo +
                                                ". Só este computador (127.0.0.1, ::1 ou "
                                                "localhost) pode usar http://."));
    return;
  }
  // The flight's calls all carry the account it started with.
  if (controle_.ciclo().ocupado() && (url != sessao_.cfg_texto("url") ||
                                      (!chave.empty() && chave != sessao_.cfg_texto("chave")))) {
    dialogos_.informar(this,
                       "Há um voo em andamento. Encerre ou cancele o voo antes de mudar o "
                       "endereço do site ou a chave.");
    return;
  }
  // From here on things are stored. The result is kept because reconnecting has to wait until the
  // dialog has closed.
  const bool mudou = sessao_.configurar(url, chave);

  const std::string sb = simbrief_->text().trimmed().toStdString();
  // A missing profile or name counts as empty, so an empty field then sends nothing, while
  // emptying a known name sends the empty text.
  const std::string sb_antes =
      sessao_.perfil() ? sessao_.perfil()->simbrief_usuario.value_or("") : "";
  if (sessao_.site() && sb != sb_antes) {
    // The dialog is gone by the reply; the session and the log are not.
    sessao_.chamar([sb](const site::Site& s) { site::salvar_simbrief(s, sb); },
                   [sessao = &sessao_, log = log_, sb] {
                     sessao->definir_simbrief(sb);
                     log("Usuário do SimBrief salvo.");
                   });
  }
  // Deletion is deferred to the event loop, so the members read next are still valid.
  close();
  // Connecting shows the main screen.
  if (mudou && sessao_.tem_chave()) sessao_.conectar();
}

}  // namespace darevuze::ui
