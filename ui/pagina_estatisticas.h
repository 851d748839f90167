#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "site/mensagens.h"
#include "ui/grafico.h"

namespace darevuze::ui {

class Sessao;
class Tabela;

struct Tile {
  const char* chave;
  const char* legenda;
};

// The ten totals, in grid order.
inline constexpr std::array<Tile, 10> TILES{{
    {"horas", "horas voadas"},
    {"voos", "voos aprovados"},
    {"dist", "distância voada"},
    {"comb", "combustível queimado"},
    {"nota", "nota média"},
    {"pouso", "pouso médio"},
    {"suave", "pouso mais suave"},
    {"pontual", "saídas no horário (±15 min)"},
    {"longo", "voo mais longo"},
    {"n100", "voos com nota 100"},
}};

// Labels of the site's six touchdown-rate bands, 0 to 5.
inline constexpr std::array<const char*, 6> FAIXAS_POUSO{"< 100",   "100–199", "200–299",
                                                         "300–399", "400–599", "≥ 600"};

// Texts of the ten tiles, in TILES order. Pure; any thread.
std::array<std::string, 10> textos_tiles(const site::Estatisticas& s);
// Hours per month, one bar per month in the order received ("2025-03" -> "mar/25").
std::vector<ItemBarra> itens_meses(const site::Estatisticas& s);
// The six bands, or nothing when no flight was approved.
std::vector<ItemBarra> itens_pousos(const site::Estatisticas& s);

// "Estatísticas": tiles, two bar charts and the tables by type and by route.
// Keeps its content until the next reply. Window thread only.
class PaginaEstatisticas : public QFrame {
 public:
  PaginaEstatisticas(const Sessao& sessao, QWidget* pai);

  // Asks the site for the statistics; does nothing while signed out.
  void carregar_estatisticas();
  void _mostrar_estatisticas(const site::Estatisticas& s);

  // The value label of a tile by its key; null for an unknown key.
  QLabel* tile(const QString& chave) const;
  Grafico* cv_meses() const { return cv_meses_; }
  Grafico* cv_pousos() const { return cv_pousos_; }
  Tabela* tv_tipos() const { return tv_tipos_; }
  Tabela* tv_rotas() const { return tv_rotas_; }

 private:
  const Sessao& sessao_;
  std::array<QLabel*, 10> tiles_{};
  Grafico* cv_meses_ = nullptr;
  Grafico* cv_pousos_ = nullptr;
  Tabela* tv_tipos_ = nullptr;
  Tabela* tv_rotas_ = nullptr;
};

}  // namespace darevuze::ui
