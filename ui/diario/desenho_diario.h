#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diario/banco_diario.h"

class QPainter;

namespace darevuze::diario {

// The land under the track: rings of (longitude, latitude), each with its box.
class Mapa {
 public:
  // The asset written by darevuze-gerar-mapa; throws ErroDiario when unreadable.
  static Mapa carregar(const std::filesystem::path& arquivo);
  std::vector<QPolygonF> aneis;
  std::vector<QRectF> caixas;
};

struct AeroportoMapa {
  std::string icao;
  double lat = 0, lon = 0;
};

// The colour of the track in a phase (index in rastreio::FASES).
QColor cor_fase(std::uint8_t fase);

// ---- Track on the map: an equirectangular view (longitude scaled by the
// cosine of the middle latitude) fitted to the track with a margin.
struct DesenhoMapa {
  QSize tamanho;
  double lon_c = 0, lat_c = 0;  // centre of the view
  double px_grau = 1;           // pixels per degree of latitude
  double kx = 1;                // cosine of the centre latitude
  struct Traco {
    QPolygonF pontos;  // in pixels
    QColor cor;
  };
  struct Marca {
    QPointF p;
    QString icao;
    bool do_voo = false;  // origin or destination
  };
  std::vector<QLineF> grade;
  std::vector<Traco> tracos;  // one per stretch of one phase
  std::vector<Marca> marcas;
  QPointF tela(double lat, double lon) const;
  // The view's bounds in degrees: x longitude, y latitude (south at the top).
  QRectF area() const;
};
// `aeroportos`: the site's list; those within the view are marked, origin and
// destination (by code) always. Pure; any thread.
DesenhoMapa layout_mapa(const std::vector<Leitura>& leituras,
                        const std::vector<AeroportoMapa>& aeroportos, const std::string& origem,
                        const std::string& destino, QSize tamanho);
void pintar_mapa(QPainter& p, const DesenhoMapa& d, const Mapa& mapa);

// ---- Profile: altitude and ground speed over time, phase bands behind.
struct DesenhoPerfil {
  QSize tamanho;
  QRectF grafico;  // the plotting area
  struct Faixa {
    QRectF r;
    QColor cor;
    QString fase;
  };
  std::vector<Faixa> faixas;
  QPolygonF altitude, velocidade;
  double alt_max = 0, vel_max = 0;
  std::optional<double> x_toque;  // the touchdown's column
  std::vector<std::pair<QPointF, QString>> rotulos;
};
DesenhoPerfil layout_perfil(const std::vector<Leitura>& leituras, QSize tamanho);
void pintar_perfil(QPainter& p, const DesenhoPerfil& d);

// ---- Landing: the last touchdown the tracker accepted.
struct AnalisePouso {
  std::size_t toque = 0;  // reading of the first ground contact
  long long fpm = 0;      // the touchdown rate the tracker kept
  std::string classe;
  QColor cor;
  int quiques = 0;  // times the aircraft left the ground again within 20 s
};
// nullopt when the flight has no accepted touchdown.
std::optional<AnalisePouso> analisar_pouso(const VooDiario& v);

struct DesenhoPouso {
  QSize tamanho;
  QRectF grafico;
  QPolygonF vs, agl;  // -60 s to +20 s around the touchdown
  double x_toque = 0;
  double vs_min = 0, vs_max = 0, agl_max = 0;
  double y_zero = 0;  // the zero of the vertical speed
  // Left scale (top, zero, bottom) and the right one's top, whole with sign.
  QString rotulo_max, rotulo_zero, rotulo_min, rotulo_agl;
  QString titulo;  // "Toque -185 fpm · Suave"
  QString quiques;
  QColor cor;
};
std::optional<DesenhoPouso> layout_pouso(const VooDiario& v, QSize tamanho);
void pintar_pouso(QPainter& p, const DesenhoPouso& d);

// Each drawing on an image of its own, on the card's white.
QImage imagem_mapa(const VooDiario& v, const Mapa& mapa,
                   const std::vector<AeroportoMapa>& aeroportos, QSize tamanho);
QImage imagem_perfil(const VooDiario& v, QSize tamanho);
QImage imagem_pouso(const VooDiario& v, QSize tamanho);

inline constexpr const char* COR_TERRA = "#EFE6DA";
inline constexpr const char* COR_MAR = "#E4EDF2";

}  // namespace darevuze::diario
