#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "flight/controle_voo.h"
#include "ui/tarefa.h"

namespace darevuze::ui {

class Dialogos;
class PaginaInicio;
class PaginaVoo;
class Sessao;

// The window as the flight lifecycle's host: the session's site client and
// airports, the home page's selected reservation and start button, the flight
// page, the boxes of the main window `janela`, the log and the shell's page
// switch. Window thread only.
class AnfitriaoJanela final : public voo::AnfitriaoVoo {
 public:
  // `encerrado` puts the shell's own parts (status line, mini panel) back to idle
  // when a flight ends; `iniciado` shows a flight that started (its own figures,
  // not the last flight's) without waiting for its first reading.
  AnfitriaoJanela(Sessao& sessao, Dialogos& dialogos, QWidget* janela, Registrar log,
                  std::function<void(const QString&)> ir, std::function<void()> encerrado,
                  std::function<void()> iniciado = {});

  // The pages are built after the lifecycle they call, with the main screen
  // (before any flight); the start button takes the state last set.
  // The flight page is built by `criar_voo` when first needed (a flight starts,
  // or the pilot opens it), with the buttons the lifecycle last set.
  void paginas(PaginaInicio* inicio, std::function<PaginaVoo*()> criar_voo);
  PaginaVoo* pagina_voo();

  std::shared_ptr<const site::Site> site() const override;
  const voo::Aeroportos& aeroportos() const override;
  std::optional<site::Reserva> reserva_selecionada() const override;
  std::string comentario() const override;
  bool perguntar(const std::string& texto, bool padrao_sim) override;
  void informar(const std::string& texto) override;
  void erro(const std::string& texto) override;
  void log(const std::string& texto) override;
  void ir(const std::string& pagina) override;
  void conectar() override;
  void botoes(const voo::BotoesVoo& b) override;
  void voo_iniciado(const Json& info) override;
  void voo_encerrado() override;
  void voo_avaliado(const site::RespostaFim& r) override;
  std::string piloto() const override;

 private:
  Sessao& sessao_;
  Dialogos& dialogos_;
  QWidget* janela_;
  Registrar log_;
  std::function<void(const QString&)> ir_;
  std::function<void()> encerrado_;
  std::function<void()> iniciado_;
  std::string numero_;                 // of the flight in progress
  QString resultado_, cor_resultado_;  // the grade of the flight just sent
  PaginaInicio* inicio_ = nullptr;
  std::function<PaginaVoo*()> criar_voo_;
  PaginaVoo* voo_ = nullptr;  // not built yet
  voo::BotoesVoo botoes_;
};

}  // namespace darevuze::ui
