#pragma once

#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diario/exportar.h"
#include "flight/controle_voo.h"
#include "flight/tarefas.h"
#include "ui/diario/desenho_diario.h"
#include "ui/janela_detalhe.h"
#include "ui/tarefa.h"

namespace darevuze::ui {

class Botao;
class Dialogos;

// How a logbook flight ended, as the pilot reads it: the site's status once
// graded ("Aprovado"…), else "Enviado", "Em andamento", "Cancelado", "Não enviado".
std::string situacao_diario(const diario::ResumoVoo& r);
// The start's UTC date "07/03/2025".
std::string data_diario(double epoch_s);
// "PR-ZVA A320neo": the registration and the type's name (its code when the
// window does not name it); "—" when neither is known.
std::string aviao_diario(const diario::ResumoVoo& r);

// The airports the map marks: the session's list, and the flight's origin and
// destination always. Where the list lacks them, the origin stands at the first
// reading and the destination, for a flight that landed, at the last. Pure.
std::vector<diario::AeroportoMapa> aeroportos_mapa(const diario::VooDiario& v,
                                                   const voo::Aeroportos& lista);

// Texts of a logbook flight's window. Pure; any thread.
struct TextosVooDiario {
  std::string titulo;    // window title
  std::string manchete;  // headline
  std::string resumo;    // status, grade, times, landing
  std::string detalhe;   // date, aircraft, simulator, readings
  std::vector<LinhaOcorrencia> linhas;
};
TextosVooDiario textos_voo_diario(const diario::VooDiario& v);

// The file name an export suggests: "RZV1234-SBGR-SBRJ-2025-03-07.gpx".
std::string nome_exportacao(const diario::ResumoVoo& r, diario::Formato f);

// A drawing that fills the widget, made again only when the size changes.
// Window thread only.
class QuadroDesenho : public QWidget {
 public:
  using Pintar = std::function<void(QPainter&, QSize)>;
  QuadroDesenho(QWidget* pai, Pintar pintar, QSize minimo);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Pintar pintar_;
  QImage imagem_;
};

// One logbook flight: the track on the map, the profile, the landing, the events
// as the history's detail window lists them, and its exports. A window of its
// own in front of the main window, not modal, deleted when closed. Window thread only.
class JanelaDiario : public QWidget {
  Q_OBJECT

 public:
  JanelaDiario(QWidget* principal, std::shared_ptr<const diario::VooDiario> voo,
               std::shared_ptr<const diario::Mapa> mapa,
               std::vector<diario::AeroportoMapa> aeroportos, voo::Tarefas tarefas,
               Dialogos& dialogos, Registrar log);

  // Asks where to write the flight in that format and writes it off the window
  // thread; the button stays off until the file is written or has failed.
  void exportar(diario::Formato f);

  const diario::VooDiario& voo() const { return *voo_; }
  QLabel* manchete() const { return manchete_; }
  QLabel* resumo() const { return resumo_; }
  QLabel* detalhe() const { return detalhe_; }
  // Null for a flight without readings.
  QWidget* mapa() const { return mapa_; }
  QWidget* perfil() const { return perfil_; }
  // Null for a flight without a touchdown.
  QWidget* pouso() const { return pouso_; }
  // What stands in for a missing drawing; null when all are drawn.
  QLabel* sem_pouso() const { return sem_pouso_; }
  QTextEdit* ocorrencias() const { return ocorrencias_; }
  Botao* bt_exportar(diario::Formato f) const { return botoes_.at(f); }
  // The map as drawn at the map widget's size now.
  diario::DesenhoMapa desenho_mapa() const;

 private:
  std::shared_ptr<const diario::VooDiario> voo_;
  std::shared_ptr<const diario::Mapa> mapa_dados_;
  std::vector<diario::AeroportoMapa> aeroportos_;
  voo::Tarefas tarefas_;
  Dialogos& dialogos_;
  Registrar log_;

  QLabel* manchete_ = nullptr;
  QLabel* resumo_ = nullptr;
  QLabel* detalhe_ = nullptr;
  QWidget* mapa_ = nullptr;
  QWidget* perfil_ = nullptr;
  QWidget* pouso_ = nullptr;
  QLabel* sem_pouso_ = nullptr;
  QTextEdit* ocorrencias_ = nullptr;
  std::map<diario::Formato, Botao*> botoes_;
};

}  // namespace darevuze::ui
