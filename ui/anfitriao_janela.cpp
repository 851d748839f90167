/*
 * Carries the flight lifecycle's calls to the window: questions and messages go to the dialogs,
 * connection requests to the session, and flight changes to the start and flight pages. The last
 * button state is kept here, so a page built later starts with it. A grade is held from
 * voo_avaliado until voo_encerrado hands it to the flight page, so the grade has to arrive first.
 */
#include "ui/anfitriao_janela.h"

#include "ui/dialogos.h"
#include "ui/kit/botao.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_voo.h"
#include "ui/sessao.h"

namespace darevuze::ui {

AnfitriaoJanela::AnfitriaoJanela(Sessao& sessao, Dialogos& dialogos, QWidget* janela, Registrar log,
                                 std::function<void(const QString&)> ir,
                                 std::function<void()> encerrado, std::function<void()> iniciado)
    : sessao_(sessao),
      dialogos_(dialogos),
      janela_(janela),
      log_(std::move(log)),
      ir_(std::move(ir)),
      encerrado_(std::move(encerrado)),
      iniciado_(std::move(iniciado)) {}

// Must run before pagina_voo, which calls criar_voo without checking that it is set. inicio must
// not be null.
void AnfitriaoJanela::paginas(PaginaInicio* inicio, std::function<PaginaVoo*()> criar_voo) {
  inicio_ = inicio;
  criar_voo_ = std::move(criar_voo);
  inicio_->permitir_iniciar(botoes_.iniciar);
}

PaginaVoo* AnfitriaoJanela::pagina_voo() {
  if (!voo_) {
    voo_ = criar_voo_();
    voo_->botoes(botoes_.enviar, botoes_.cancelar);
  }
  return voo_;
}

std::shared_ptr<const site::Site> AnfitriaoJanela::site() const {
  return sessao_.site();
}

const voo::Aeroportos& AnfitriaoJanela::aeroportos() const {
  return sessao_.aeroportos();
}

// Also nullopt until paginas has supplied the start page.
std::optional<site::Reserva> AnfitriaoJanela::reserva_selecionada() const {
  return inicio_ ? inicio_->_reserva_sel() : std::nullopt;
}

std::string AnfitriaoJanela::comentario() const {
  // Nothing typed where the page was never built.
  return voo_ ? voo_->e_coment()->text().toStdString() : std::string();
}

bool AnfitriaoJanela::perguntar(const std::string& texto, bool padrao_sim) {
  return dialogos_.perguntar_sim_nao(
      janela_, q(texto), padrao_sim ? Dialogos::Resposta::sim : Dialogos::Resposta::nao);
}

void AnfitriaoJanela::informar(const std::string& texto) {
  dialogos_.informar(janela_, q(texto));
}

void AnfitriaoJanela::erro(const std::string& texto) {
  dialogos_.erro(janela_, q(texto));
}

void AnfitriaoJanela::log(const std::string& texto) {
  log_(q(texto));
}

void AnfitriaoJanela::ir(const std::string& pagina) {
  ir_(q(pagina));
}

void AnfitriaoJanela::conectar() {
  sessao_.conectar();
}

// Either page may still be unbuilt; the stored copy reaches it through paginas or pagina_voo.
void AnfitriaoJanela::botoes(const voo::BotoesVoo& b) {
  if (inicio_) inicio_->permitir_iniciar(b.iniciar);
  botoes_ = b;
  if (voo_) voo_->botoes(b.enviar, b.cancelar);
}

void AnfitriaoJanela::voo_iniciado(const Json& info) {
  numero_ = texto_campo(info, "numero");
  // Drops a grade left from an earlier flight, so that it cannot be shown when this one ends.
  resultado_.clear();
  pagina_voo()->iniciado(info);
  if (iniciado_) iniciado_();
}

// With numero_ "123" the text opens "Último voo (123): nota "; with an empty number the
// parentheses go too. Each remark adds a bullet line.
void AnfitriaoJanela::voo_avaliado(const site::RespostaFim& r) {
  std::string t = "Último voo" + (numero_.empty() ? std::string() : " (" + numero_ + ")") +
                  ": nota " + texto_enviado(r.nota) + " — " + rotulo(STATUS, r.status);
  for (const auto& o : r.observacoes) t += "\n• " + o;
  resultado_ = q(t);
  // A status other than these three keeps the ordinary text colour.
  cor_resultado_ = r.status == "aprovado"    ? QString(VERDE)
                   : r.status == "pendente"  ? QStringLiteral("#A86400")
                   : r.status == "reprovado" ? QString(VERMELHO)
                                             : QString(TEXTO);
}

std::string AnfitriaoJanela::piloto() const {
  return sessao_.perfil() ? sessao_.perfil()->piloto.codigo : std::string();
}

// Without a grade, as after a cancelled flight, the page receives an empty result. Unlike
// iniciado_, encerrado_ is called unchecked and must be set.
void AnfitriaoJanela::voo_encerrado() {
  if (voo_) {
    voo_->encerrado(resultado_, cor_resultado_);
    voo_->disco({});
  }
  resultado_.clear();
  encerrado_();
}

}  // namespace darevuze::ui
