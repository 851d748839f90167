#pragma once

#include "flight/controle_voo.h"

namespace darevuze::ui {

class App;

// The window as the flight lifecycle's host: its site client, airport table,
// selected reservation, boxes, log, pages and the flight buttons. Window thread only.
class AnfitriaoJanela final : public voo::AnfitriaoVoo {
 public:
  explicit AnfitriaoJanela(App& app) : app_(app) {}

  std::shared_ptr<const site::Site> site() const override;
  const voo::Aeroportos& aeroportos() const override;
  std::optional<site::Reserva> reserva_selecionada() const override;
  std::string comentario() const override;
  bool perguntar(const std::string& texto) override;
  void informar(const std::string& texto) override;
  void erro(const std::string& texto) override;
  void log(const std::string& texto) override;
  void ir(const std::string& pagina) override;
  void conectar() override;
  void botoes(const voo::BotoesVoo& b) override;
  void voo_iniciado(const Json& info) override;
  void voo_encerrado() override;
  std::string piloto() const override;

 private:
  App& app_;
};

}  // namespace darevuze::ui
