#include "ui/anfitriao_janela.h"

#include "ui/app.h"
#include "ui/kit/botao.h"
#include "ui/kit/paleta.h"
#include "ui/kit/visual.h"
#include "ui/mini_painel.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_voo.h"

namespace darevuze::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::shared_ptr<const site::Site> AnfitriaoJanela::site() const { return app_.site; }

const voo::Aeroportos& AnfitriaoJanela::aeroportos() const { return app_.aeroportos; }

std::optional<site::Reserva> AnfitriaoJanela::reserva_selecionada() const {
  return app_.inicio()->_reserva_sel();
}

std::string AnfitriaoJanela::comentario() const {
  return app_.pagina_voo()->e_coment()->text().toStdString();
}

bool AnfitriaoJanela::perguntar(const std::string& texto) {
  return app_.dialogos().perguntar_sim_nao(&app_, q(texto));
}

void AnfitriaoJanela::informar(const std::string& texto) { app_.dialogos().informar(&app_, q(texto)); }

void AnfitriaoJanela::erro(const std::string& texto) { app_.dialogos().erro(&app_, q(texto)); }

void AnfitriaoJanela::log(const std::string& texto) { app_.log(q(texto)); }

void AnfitriaoJanela::ir(const std::string& pagina) { app_.ir(q(pagina)); }

void AnfitriaoJanela::conectar() { app_.conectar(); }

void AnfitriaoJanela::botoes(const voo::BotoesVoo& b) {
  app_.inicio()->bt_iniciar()->habilitar(b.iniciar);
  app_.pagina_voo()->botoes(b.enviar, b.cancelar);
}

void AnfitriaoJanela::voo_iniciado(const Json& info) { app_.pagina_voo()->iniciado(info); }

std::string AnfitriaoJanela::piloto() const {
  return app_.eu ? app_.eu->piloto.codigo : std::string();
}

void AnfitriaoJanela::voo_encerrado() {
  app_.pagina_voo()->encerrado();
  app_.rotulo_sim()->setText("●  Simulador: —");
  cor_texto(app_.rotulo_sim(), SUAVE);
  if (app_.mini) app_.mini->ocioso();
}

}  // namespace darevuze::ui
