#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diario/banco_diario.h"
#include "flight/tarefas.h"
#include "ui/tarefa.h"

namespace darevuze::diario {
class Diario;
class Mapa;
}  // namespace darevuze::diario

namespace darevuze::ui {

class Botao;
class Dialogos;
class Sessao;
class Tabela;

// Cells of a logbook flight as the list shows them. Pure; any thread.
struct CelulasDiario {
  std::string data, voo, trecho, aviao, tempo, pouso, nota, situacao;
};
CelulasDiario celulas_diario(const diario::ResumoVoo& r);
// The row's tag: the site's status code once graded, "fechado" for a flight
// cancelled or never sent, none otherwise.
std::string etiqueta_diario(const diario::ResumoVoo& r);
// Every word of `filtro` found, ignoring case, in some cell of the row. An empty
// filter passes everything.
bool passa_filtro(const CelulasDiario& c, const QString& filtro);

// What one reading of the logbook file found: its flights, newest first, or why
// they could not be read. A missing file is an empty logbook. Any thread.
struct ListaDiario {
  std::vector<diario::ResumoVoo> voos;
  std::string erro;   // empty when read
  std::string aviso;  // the logbook's own word (Diario::situacao); empty when none
};
ListaDiario ler_lista_diario(const std::filesystem::path& arquivo);

// Row ids of the rows that are not flights.
inline constexpr const char* ID_DIARIO_VAZIO = "vazio";

// "Diário": the flights kept on this machine, read from the logbook file off the
// window thread, with a text filter; needs no session nor connection. Opening a
// flight shows its track, profile, landing and events in a window of its own.
// Window thread only.
class PaginaDiario : public QFrame {
 public:
  // `arquivo_mapa` is the coastline asset; the airports of the session mark the map.
  PaginaDiario(const Sessao& sessao, voo::Tarefas tarefas, Dialogos& dialogos, Registrar log,
               std::shared_ptr<diario::Diario> diario, std::filesystem::path arquivo_mapa,
               QWidget* pai);

  // Reads the list again once what the flight handed to the logbook is written.
  // The latest call's reading is the one shown.
  void carregar();
  // Opens the selected flight in its window; the same flight is read once at a time.
  void abrir_voo();

  Tabela* tabela() const { return tabela_; }
  QLineEdit* filtro() const { return filtro_; }
  Botao* bt_abrir() const { return bt_abrir_; }
  Botao* bt_atualizar() const { return bt_atualizar_; }
  // The logbook's state: how many flights, or why it could not be read.
  QLabel* aviso() const { return aviso_; }

 private:
  void _mostrar(const ListaDiario& l);
  void _filtrar();
  void _atualizar_abrir();

  const Sessao& sessao_;
  voo::Tarefas tarefas_;
  Dialogos& dialogos_;
  Registrar log_;
  std::shared_ptr<diario::Diario> diario_;
  std::filesystem::path arquivo_mapa_;
  // Loaded with the first flight opened; empty when the asset is unreadable.
  std::shared_ptr<const diario::Mapa> mapa_;

  Tabela* tabela_ = nullptr;
  QLineEdit* filtro_ = nullptr;
  Botao* bt_abrir_ = nullptr;
  Botao* bt_atualizar_ = nullptr;
  QLabel* aviso_ = nullptr;
  std::string aviso_diario_;

  std::vector<diario::ResumoVoo> voos_;
  std::string erro_;
  int pedido_ = 0;      // number of the latest reading asked for
  int carregando_ = 0;  // readings on their way
  std::set<long long> abrindo_;
};

}  // namespace darevuze::ui
