/*
 * Draws three pictures of a logged flight: the track on a map, the altitude and speed profile, and
 * the last landing. Each is made in two steps: a layout function turns readings into pixel
 * positions, colours and label texts, and a paint function draws that result without looking at
 * the readings again. The image functions at the end run both steps on a blank card. The map's
 * land outlines come from a packed file, and its view is fixed by the layout, which the painter
 * reuses to place the land under the track.
 */
#include "ui/diario/desenho_diario.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tracker/rastreador.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"

namespace darevuze::diario {

namespace {

constexpr double MARGEM = 0.12;  // of the track's extent, each side
constexpr double PI = 3.14159265358979323846;

// Reads an unsigned number stored seven bits per byte, lowest bits first, with the high bit set
// while more bytes follow, and moves `p` past it. The bytes AC 02 give 44 + (2 << 7) = 300. Data
// that ends early, or a tenth byte that still asks for more, counts as damage.
std::uint64_t ler_varint(const uchar*& p, const uchar* fim) {
  std::uint64_t v = 0;
  for (int d = 0; p < fim && d < 64; d += 7) {
    const uchar b = *p++;
    v |= static_cast<std::uint64_t>(b & 0x7f) << d;
    if (!(b & 0x80)) return v;
  }
  throw ErroDiario("mapa danificado");
}

// Signed numbers carry their sign in the lowest bit, so small negative steps stay short: 0, 1, 2,
// 3 read as 0, -1, 1, -2.
long long ler_zigzag(const uchar*& p, const uchar* fim) {
  const std::uint64_t v = ler_varint(p, fim);
  return static_cast<long long>(v >> 1) ^ -static_cast<long long>(v & 1);
}

// Builds the eight bytes into an integer, lowest first, so the result does not depend on the
// machine's byte order, then copies the bits into the double.
double ler_real(const uchar*& p, const uchar* fim) {
  if (fim - p < 8) throw ErroDiario("mapa danificado");
  std::uint64_t b = 0;
  for (int i = 0; i < 8; ++i) b |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  p += 8;
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// A step of the grid that gives about five lines across the view.
double passo_grade(double graus) {
  // Takes the finest step that cuts the view into at most six parts. For 2.4 degrees, 0.25 would
  // give 9.6 parts, so 0.5 is chosen with 4.8. Above 180 degrees the step is 45.
  for (double p : {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0})
    if (graus / p <= 6) return p;
  return 45;
}

}  // namespace

// After an eight-byte signature the file is one compressed block: four doubles (scale x and y,
// offset x and y), the number of rings, then for each ring its number of points and their steps.
// An unreadable or damaged file throws ErroDiario, so a caller never gets half a map.
Mapa Mapa::carregar(const std::filesystem::path& arquivo) {
  QFile f(QString::fromStdU16String(arquivo.u16string()));
  if (!f.open(QIODevice::ReadOnly))
    throw ErroDiario("não há mapa em " + f.fileName().toStdString());
  const QByteArray tudo = f.readAll();
  if (!tudo.startsWith("DZMAPA1\n")) throw ErroDiario("mapa danificado");
  // A block that fails to unpack comes back empty, and the first read below then throws.
  const QByteArray corpo = qUncompress(tudo.mid(8));
  const auto* p = reinterpret_cast<const uchar*>(corpo.constData());
  const uchar* fim = p + corpo.size();
  // The declaration order is the file order; moving one of these swaps the values.
  const double sx = ler_real(p, fim), sy = ler_real(p, fim), tx = ler_real(p, fim),
               ty = ler_real(p, fim);
  Mapa m;
  const auto n = ler_varint(p, fim);
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto k = ler_varint(p, fim);
    QPolygonF anel;
    // The reserve is capped because a damaged count could ask for a huge block at once; a ring
    // with more points still grows as it is read.
    anel.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(k, 1 << 20)));
    // Points are stored as whole-number steps from the one before, and each ring starts again from
    // zero. Sums stay in integers, so rounding does not pile up along the ring.
    long long x = 0, y = 0;
    for (std::uint64_t j = 0; j < k; ++j) {
      x += ler_zigzag(p, fim);
      y += ler_zigzag(p, fim);
      anel.append(QPointF(tx + static_cast<double>(x) * sx, ty + static_cast<double>(y) * sy));
    }
    // Both lists share one index; pintar_mapa uses the box to skip the ring with the same number.
    m.caixas.push_back(anel.boundingRect());
    m.aneis.push_back(std::move(anel));
  }
  return m;
}

// Compares phase names, not codes, so a renamed phase falls through to the grey of the last line.
QColor cor_fase(std::uint8_t fase) {
  const std::string_view nome = nome_fase(fase);
  if (nome == "Decolagem" || nome == "Subida") return QColor(ui::VERDE);
  if (nome == "Cruzeiro") return QColor(ui::VINHO);
  if (nome == "Descida" || nome == "Aproximação") return QColor(ui::LARANJA);
  if (nome == "Pouso") return QColor(ui::VERMELHO);
  return QColor(ui::SUAVE);  // on the ground
}

// Pixels from the centre of the view. Longitude is narrowed by kx, and latitude is subtracted
// because y grows downwards on the screen: with 100 pixels per degree, a point one degree north of
// the centre lies 100 pixels higher.
QPointF DesenhoMapa::tela(double lat, double lon) const {
  return {tamanho.width() / 2.0 + (lon - lon_c) * kx * px_grau,
          tamanho.height() / 2.0 - (lat - lat_c) * px_grau};
}

// The visible part of the map in degrees, the reverse of tela(): x is longitude and y latitude.
// Since latitude grows upwards, top() is the southern edge and bottom() the northern one.
QRectF DesenhoMapa::area() const {
  const double meia_lon = tamanho.width() / 2.0 / (kx * px_grau),
               meia_lat = tamanho.height() / 2.0 / px_grau;
  return QRectF(lon_c - meia_lon, lat_c - meia_lat, 2 * meia_lon, 2 * meia_lat);
}

// Chooses a view that holds every reading and the two airports of the flight, then places grid,
// track and marks in it. lat_c, lon_c, kx and px_grau must be set before the first call of tela()
// or area().
DesenhoMapa layout_mapa(const std::vector<Leitura>& leituras,
                        const std::vector<AeroportoMapa>& aeroportos, const std::string& origem,
                        const std::string& destino, QSize tamanho) {
  DesenhoMapa d;
  d.tamanho = tamanho;
  // The limits start inside out, so the first point sets all four. If no point came, lat0 is still
  // above lat1 and the view falls back to 0, 0.
  double lat0 = 90, lat1 = -90, lon0 = 180, lon1 = -180;
  auto incluir = [&](double lat, double lon) {
    lat0 = std::min(lat0, lat), lat1 = std::max(lat1, lat), lon0 = std::min(lon0, lon),
    lon1 = std::max(lon1, lon);
  };
  for (const Leitura& l : leituras) incluir(l.a.lat, l.a.lon);
  for (const auto& a : aeroportos)
    if (a.icao == origem || a.icao == destino) incluir(a.lat, a.lon);
  if (lat0 > lat1) lat0 = lat1 = lon0 = lon1 = 0;
  d.lat_c = (lat0 + lat1) / 2;
  d.lon_c = (lon0 + lon1) / 2;
  // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees. The
  // lower limit keeps the divisions in area() away from zero near the poles.
  d.kx = std::max(0.05, std::cos(d.lat_c * PI / 180));
  // At least a fifth of a degree across, so that a flight that never moved
  // still shows its airport's surroundings.
  const double alt_graus = std::max(0.2, (lat1 - lat0) * (1 + 2 * MARGEM));
  const double larg_graus = std::max(0.2, (lon1 - lon0) * (1 + 2 * MARGEM)) * d.kx;
  // The smaller scale wins, so both directions fit. A track 2 degrees high needs 2 * 1.24 = 2.48
  // degrees with its margins, which gives 200 pixels per degree in a height of 496, unless the
  // width allows less.
  d.px_grau = std::min(tamanho.width() / larg_graus, tamanho.height() / alt_graus);

  const QRectF a = d.area();
  const double passo = passo_grade(std::max(a.width(), a.height()));
  // Starts at the first multiple of the step inside the view, so lines fall on round degrees: from
  // -47.3 with step 0.5 the first is -47.
  for (double g = std::ceil(a.left() / passo) * passo; g <= a.right(); g += passo)
    d.grade.emplace_back(d.tela(a.top(), g), d.tela(a.bottom(), g));
  for (double g = std::ceil(a.top() / passo) * passo; g <= a.bottom(); g += passo)
    d.grade.emplace_back(d.tela(g, a.left()), d.tela(g, a.right()));

  // Readings closer than half a pixel to the last one kept add nothing.
  for (std::size_t i = 0; i < leituras.size(); ++i) {
    const QPointF p = d.tela(leituras[i].a.lat, leituras[i].a.lon);
    const QColor cor = cor_fase(leituras[i].fase);
    // Stretches split on colour, not on phase: Decolagem and Subida share one colour and stay one
    // line.
    if (d.tracos.empty() || d.tracos.back().cor != cor) {
      DesenhoMapa::Traco t{{}, cor};
      // Each stretch starts where the one before ended: no gap at a phase change.
      if (!d.tracos.empty()) t.pontos.append(d.tracos.back().pontos.back());
      d.tracos.push_back(std::move(t));
    }
    // The last reading is kept however close it is, so the line ends where the flight's data end.
    QPolygonF& v = d.tracos.back().pontos;
    if (v.isEmpty() || std::hypot(p.x() - v.back().x(), p.y() - v.back().y()) >= 0.5 ||
        i + 1 == leituras.size())
      v.append(p);
  }
  for (const auto& ap : aeroportos) {
    const bool do_voo = ap.icao == origem || ap.icao == destino;
    // The flight's own airports are marked in any case, others only inside the view. The area
    // holds longitude as x, hence the order of the arguments.
    if (!do_voo && !a.contains(ap.lon, ap.lat)) continue;
    d.marcas.push_back({d.tela(ap.lat, ap.lon), QString::fromStdString(ap.icao), do_voo});
  }
  return d;
}

// Paints from back to front: sea, land, grid, track, airports. The saved painter state is restored
// at the end, so the caller's pen, brush and font survive.
void pintar_mapa(QPainter& p, const DesenhoMapa& d, const Mapa& mapa) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), d.tamanho), QColor(COR_MAR));
  const QRectF a = d.area();
  QPainterPath terra;
  // With this rule a ring inside another one cuts a hole, so a lake shows the sea colour,
  // whichever way its points run.
  terra.setFillRule(Qt::OddEvenFill);
  for (std::size_t i = 0; i < mapa.aneis.size(); ++i) {
    if (!mapa.caixas[i].intersects(a)) continue;
    QPolygonF anel;
    anel.reserve(mapa.aneis[i].size());
    // Rings keep longitude in x and latitude in y, while tela() takes latitude first.
    for (const QPointF& q : mapa.aneis[i]) anel.append(d.tela(q.y(), q.x()));
    terra.addPolygon(anel);
    terra.closeSubpath();
  }
  p.setPen(QPen(QColor("#D9CFC6"), 1));
  p.setBrush(QColor(COR_TERRA));
  p.drawPath(terra);
  p.setPen(QPen(QColor(ui::BORDA), 1, Qt::DotLine));
  for (const QLineF& l : d.grade) p.drawLine(l);
  for (const auto& t : d.tracos) {
    p.setPen(QPen(t.cor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(t.pontos);
  }
  p.setFont(ui::fonte_f(9, true));
  for (const auto& m : d.marcas) {
    p.setPen(QPen(QColor(m.do_voo ? ui::VINHO : ui::SUAVE), 1.5));
    p.setBrush(QColor(m.do_voo ? ui::AMARELO : ui::CARTAO));
    const double r = m.do_voo ? 4.5 : 3;
    p.drawEllipse(m.p, r, r);
    p.setPen(QColor(m.do_voo ? ui::TEXTO : ui::SUAVE));
    p.drawText(m.p + QPointF(r + 3, -r - 1), m.icao);
  }
  p.restore();
}

// Places altitude and speed on a shared time axis, each with its own scale from zero, and tints
// the background by phase.
DesenhoPerfil layout_perfil(const std::vector<Leitura>& leituras, QSize tamanho) {
  DesenhoPerfil d;
  d.tamanho = tamanho;
  // A provisional chart area, the one returned when there are no readings. It is measured again
  // once the label widths are known.
  d.grafico =
      QRectF(52, 14, std::max(10, tamanho.width() - 104), std::max(10, tamanho.height() - 38));
  if (leituras.empty()) return d;
  const double t0 = leituras.front().agora;
  // At least one second, so that a single reading does not divide by zero.
  const double dur = std::max(1.0, leituras.back().agora - t0);
  for (const Leitura& l : leituras) {
    d.alt_max = std::max(d.alt_max, l.a.alt_ft);
    d.vel_max = std::max(d.vel_max, l.a.gs_kt);
  }
  // Scales end on a round figure at or above the highest value: 37,400 ft gives 38,000, and 112 kt
  // gives 150. The minimums also keep the divisions below away from zero.
  d.alt_max = std::max(1000.0, std::ceil(d.alt_max / 1000) * 1000);
  d.vel_max = std::max(50.0, std::ceil(d.vel_max / 50) * 50);
  const QString alt = QString::fromStdString(ui::milhar(d.alt_max)) + " ft",
                vel = QString::fromStdString(ui::milhar(d.vel_max)) + " kt";
  // The scales get the room their labels need.
  const QFontMetricsF m(ui::fonte_f(9));
  const double esq = std::max(52.0, std::ceil(m.horizontalAdvance(alt) + 12)),
               dir = std::max(52.0, std::ceil(m.horizontalAdvance(vel) + 12));
  d.grafico = QRectF(esq, 14, std::max(10.0, tamanho.width() - esq - dir),
                     std::max(10, tamanho.height() - 38));
  const QRectF& g = d.grafico;
  auto x = [&](double agora) { return g.left() + (agora - t0) / dur * g.width(); };
  // At most two points per pixel column.
  const std::size_t passo =
      std::max<std::size_t>(1, leituras.size() / static_cast<std::size_t>(2 * g.width()));
  // The step is at least 1; a short flight's quotient of zero would never move this loop on.
  for (std::size_t i = 0; i < leituras.size(); i += passo) {
    const Leitura& l = leituras[i];
    d.altitude.append({x(l.agora), g.bottom() - l.a.alt_ft / d.alt_max * g.height()});
    d.velocidade.append({x(l.agora), g.bottom() - l.a.gs_kt / d.vel_max * g.height()});
  }
  std::size_t inicio = 0;
  // Runs one past the last reading to close the final band. Each band reaches to the first reading
  // of the next one, so no gap shows between phases, and has at least half a pixel of width.
  for (std::size_t i = 1; i <= leituras.size(); ++i) {
    if (i < leituras.size() && leituras[i].fase == leituras[inicio].fase) continue;
    const double x0 = x(leituras[inicio].agora),
                 x1 = x(i < leituras.size() ? leituras[i].agora : leituras.back().agora);
    QColor c = cor_fase(leituras[inicio].fase);
    c.setAlpha(28);
    d.faixas.push_back(
        {QRectF(x0, g.top(), std::max(0.5, x1 - x0), g.height()), c,
         QString::fromUtf8(nome_fase(leituras[inicio].fase).data(),
                           static_cast<qsizetype>(nome_fase(leituras[inicio].fase).size()))});
    inicio = i;
  }
  for (std::size_t i = 1; i < leituras.size(); ++i)
    if (nome_fase(leituras[i].fase) == "Pouso" && leituras[i - 1].fase != leituras[i].fase) {
      // The phase changes after the wheels touch, so the mark goes back to the first reading of
      // that stretch on the ground. A later landing replaces an earlier one.
      std::size_t k = i;
      while (k > 0 && leituras[k - 1].a.no_chao) --k;
      d.x_toque = x(leituras[k].agora);
    }
  d.rotulos.push_back({QPointF(g.left() - 6, g.top()), alt});
  d.rotulos.push_back({QPointF(g.right() + 6, g.top()), vel});
  return d;
}

// Phase bands go first and altitude after speed, so that altitude lies on top where the curves
// cross.
void pintar_perfil(QPainter& p, const DesenhoPerfil& d) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const auto& f : d.faixas) p.fillRect(f.r, f.cor);
  p.setPen(QPen(QColor(ui::BORDA), 1));
  p.drawLine(d.grafico.bottomLeft(), d.grafico.bottomRight());
  p.setPen(QPen(QColor(ui::LARANJA), 1.5));
  p.drawPolyline(d.velocidade);
  p.setPen(QPen(QColor(ui::VINHO), 2));
  p.drawPolyline(d.altitude);
  if (d.x_toque) {
    p.setPen(QPen(QColor(ui::VERMELHO), 1.5, Qt::DashLine));
    p.drawLine(QPointF(*d.x_toque, d.grafico.top()), QPointF(*d.x_toque, d.grafico.bottom()));
  }
  p.setFont(ui::fonte_f(9));
  p.setPen(QColor(ui::SUAVE));
  for (const auto& [ponto, texto] : d.rotulos) {
    // A label's side follows from its anchor: left of the centre it ends at the anchor, right of
    // it the text starts there.
    const bool esquerda = ponto.x() < d.grafico.center().x();
    const QRectF caixa = esquerda ? QRectF(0, ponto.y() - 6, ponto.x(), 14)
                                  : QRectF(ponto.x(), ponto.y() - 6, 60, 14);
    p.drawText(caixa, (esquerda ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, texto);
  }
  p.restore();
}

// Finds the last change into the Pouso phase and works back from it to the contact. Without such a
// change there is no landing and nothing is returned.
std::optional<AnalisePouso> analisar_pouso(const VooDiario& v) {
  const auto& l = v.leituras;
  std::optional<std::size_t> confirmado;
  for (std::size_t i = 1; i < l.size(); ++i)
    if (nome_fase(l[i].fase) == "Pouso" && l[i - 1].fase != l[i].fase) confirmado = i;
  if (!confirmado) return std::nullopt;
  AnalisePouso a;
  // The tracker confirms on the second sample on the ground: the contact is
  // the first of that run.
  a.toque = *confirmado;
  while (a.toque > 0 && l[a.toque - 1].a.no_chao) --a.toque;
  a.fpm = v.resumo.toque_fpm.value_or(0);
  const auto [classe, cor] = rastreio::classe_pouso(static_cast<double>(a.fpm));
  a.classe = std::string(classe);
  a.cor = QColor(QString::fromUtf8(cor.data(), static_cast<qsizetype>(cor.size())));
  const double t = l[a.toque].agora;
  // Counts each change from ground to air within 20 seconds after the contact: ground, air,
  // ground, air, ground makes two bounces.
  for (std::size_t i = a.toque + 1; i < l.size() && l[i].agora <= t + 20; ++i)
    if (l[i - 1].a.no_chao && !l[i].a.no_chao) ++a.quiques;
  return a;
}

// Lays out the stretch from 60 seconds before the contact to 20 seconds after it, with vertical
// speed and height each on its own scale. Empty when analisar_pouso finds no landing.
std::optional<DesenhoPouso> layout_pouso(const VooDiario& v, QSize tamanho) {
  const auto a = analisar_pouso(v);
  if (!a) return std::nullopt;
  DesenhoPouso d;
  d.tamanho = tamanho;
  const auto& l = v.leituras;
  const double t = l[a->toque].agora;
  std::vector<const Leitura*> janela;
  for (const Leitura& x : l)
    if (x.agora >= t - 60 && x.agora <= t + 20) janela.push_back(&x);
  for (const Leitura* x : janela) {
    d.vs_min = std::min(d.vs_min, x->a.vs_fpm);
    d.vs_max = std::max(d.vs_max, x->a.vs_fpm);
    d.agl_max = std::max(d.agl_max, x->a.agl_ft);
  }
  // Limits move outwards to whole hundreds and span at least -200 to 100, so zero is always inside
  // the scale: a lowest value of -1,230 gives -1,300.
  d.vs_min = std::floor(std::min(-200.0, d.vs_min) / 100) * 100;
  d.vs_max = std::ceil(std::max(100.0, d.vs_max) / 100) * 100;
  d.agl_max = std::max(50.0, std::ceil(d.agl_max / 50) * 50);
  const auto fpm = [](double n) { return QString::fromStdString(ui::milhar(n)) + " fpm"; };
  d.rotulo_max = fpm(d.vs_max);
  d.rotulo_zero = fpm(0);
  d.rotulo_min = fpm(d.vs_min);
  d.rotulo_agl = QString::fromStdString(ui::milhar(d.agl_max)) + " ft";
  // The scales get the room their labels need, sign and all.
  const QFontMetricsF m(ui::fonte_f(9));
  const double esq = std::max({52.0, std::ceil(m.horizontalAdvance(d.rotulo_max) + 12),
                               std::ceil(m.horizontalAdvance(d.rotulo_min) + 12)}),
               dir = std::max(52.0, std::ceil(m.horizontalAdvance(d.rotulo_agl) + 12));
  // Below the chart, the time axis' ends and under them the legend.
  d.grafico = QRectF(esq, 30, std::max(10.0, tamanho.width() - esq - dir),
                     std::max(10, tamanho.height() - 70));
  const QRectF& g = d.grafico;
  // The zero line sits at its share of the scale: from -800 to 200 it is 80% of the height above
  // the bottom.
  d.y_zero = g.bottom() - (0 - d.vs_min) / (d.vs_max - d.vs_min) * g.height();
  // The 80 is the whole window, 60 seconds before plus 20 after, so the contact falls at three
  // quarters of the width. Changing the window means changing this, the filter above and the axis
  // texts in pintar_pouso.
  auto x = [&](double agora) { return g.left() + (agora - (t - 60)) / 80 * g.width(); };
  for (const Leitura* r : janela) {
    d.vs.append(
        {x(r->agora), g.bottom() - (r->a.vs_fpm - d.vs_min) / (d.vs_max - d.vs_min) * g.height()});
    d.agl.append({x(r->agora), g.bottom() - r->a.agl_ft / d.agl_max * g.height()});
  }
  d.x_toque = x(t);
  d.titulo = QString("Toque -%1 fpm · %2").arg(a->fpm).arg(QString::fromStdString(a->classe));
  d.quiques = a->quiques == 0
                  ? QString("Sem quiques")
                  : QString("%1 %2").arg(a->quiques).arg(a->quiques == 1 ? "quique" : "quiques");
  d.cor = a->cor;
  return d;
}

// Draws the title in the class colour, the chart with its two curves and the contact line, then
// the labels and a legend.
void pintar_pouso(QPainter& p, const DesenhoPouso& d) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(ui::fonte_f(10, true));
  p.setPen(d.cor);
  p.drawText(QRectF(0, 4, d.tamanho.width(), 20), Qt::AlignHCenter | Qt::AlignVCenter,
             d.titulo + "   " + d.quiques);
  const QRectF& g = d.grafico;
  p.setPen(QPen(QColor(ui::BORDA), 1));
  p.drawLine(g.bottomLeft(), g.bottomRight());
  // Zero vertical speed: level flight, above it climbing, below it sinking.
  p.setPen(QPen(QColor(ui::SUAVE), 1, Qt::DotLine));
  p.drawLine(QPointF(g.left(), d.y_zero), QPointF(g.right(), d.y_zero));
  p.setPen(QPen(QColor(ui::VERMELHO), 1.5, Qt::DashLine));
  p.drawLine(QPointF(d.x_toque, g.top()), QPointF(d.x_toque, g.bottom()));
  p.setPen(QPen(QColor(ui::VERDE), 1.5));
  p.drawPolyline(d.agl);
  p.setPen(QPen(QColor(ui::VINHO), 2));
  p.drawPolyline(d.vs);
  p.setFont(ui::fonte_f(9));
  p.setPen(QColor(ui::SUAVE));
  p.drawText(QRectF(0, g.top() - 6, g.left() - 6, 14), Qt::AlignRight, d.rotulo_max);
  // The zero's label only where it does not sit on the top or bottom one.
  if (d.y_zero - g.top() > 14 && g.bottom() - d.y_zero > 14)
    p.drawText(QRectF(0, d.y_zero - 7, g.left() - 6, 14), Qt::AlignRight, d.rotulo_zero);
  p.drawText(QRectF(0, g.bottom() - 8, g.left() - 6, 14), Qt::AlignRight, d.rotulo_min);
  p.drawText(QRectF(g.right() + 6, g.top() - 6, d.tamanho.width() - g.right() - 6, 14),
             Qt::AlignLeft, d.rotulo_agl);
  p.drawText(QRectF(g.left(), g.bottom() + 4, 60, 14), Qt::AlignLeft, "-60 s");
  p.drawText(QRectF(g.right() - 60, g.bottom() + 4, 60, 14), Qt::AlignRight, "+20 s");
  // Legend, between the two ends of the time axis.
  const QFontMetricsF m(p.font());
  const QString vs = "Razão vertical (fpm)", agl = "Altura sobre o solo (ft)", toque = "Toque";
  const double amostra = 16, folga = 6, entre = 16;
  // Adds up what the three item() calls below use, so the legend can be centred. Another entry
  // needs its sample, spaces and text counted here too.
  const double largura = 3 * amostra + 3 * folga + 2 * entre + m.horizontalAdvance(vs) +
                         m.horizontalAdvance(agl) + m.horizontalAdvance(toque);
  double lx = g.center().x() - largura / 2;
  const double ly = g.bottom() + 29;
  // Each call draws one entry and moves `lx` past it, so the order of the calls is the order on
  // the screen.
  const auto item = [&](const QPen& caneta, const QString& texto) {
    p.setPen(caneta);
    p.drawLine(QPointF(lx, ly), QPointF(lx + amostra, ly));
    lx += amostra + folga;
    p.setPen(QColor(ui::SUAVE));
    p.drawText(QRectF(lx, ly - 7, m.horizontalAdvance(texto) + 1, 14), Qt::AlignLeft, texto);
    lx += m.horizontalAdvance(texto) + entre;
  };
  // These pens repeat the ones of the curves above and must change with them.
  item(QPen(QColor(ui::VINHO), 2), vs);
  item(QPen(QColor(ui::VERDE), 1.5), agl);
  item(QPen(QColor(ui::VERMELHO), 1.5, Qt::DashLine), toque);
  p.restore();
}

namespace {

// A new image holds undefined pixels until it is filled.
QImage tela_branca(QSize tamanho) {
  QImage img(tamanho, QImage::Format_RGB32);
  img.fill(QColor(ui::CARTAO));
  return img;
}

}  // namespace

QImage imagem_mapa(const VooDiario& v, const Mapa& mapa,
                   const std::vector<AeroportoMapa>& aeroportos, QSize tamanho) {
  QImage img = tela_branca(tamanho);
  QPainter p(&img);
  pintar_mapa(p, layout_mapa(v.leituras, aeroportos, v.resumo.origem, v.resumo.destino, tamanho),
              mapa);
  return img;
}

QImage imagem_perfil(const VooDiario& v, QSize tamanho) {
  QImage img = tela_branca(tamanho);
  QPainter p(&img);
  pintar_perfil(p, layout_perfil(v.leituras, tamanho));
  return img;
}

// A flight without a landing gives the blank card in the size asked for, not a null image.
QImage imagem_pouso(const VooDiario& v, QSize tamanho) {
  QImage img = tela_branca(tamanho);
  if (const auto d = layout_pouso(v, tamanho)) {
    QPainter p(&img);
    pintar_pouso(p, *d);
  }
  return img;
}

}  // namespace darevuze::diario
