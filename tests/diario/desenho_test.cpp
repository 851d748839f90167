// The flight drawn on images: the map fitted to the track over land and sea,
// the profile with its phase bands and touchdown, the landing chart.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <fstream>

#include "apoio_diario.h"
#include "diario/diario.h"
#include "tests/comum/pasta_temporaria.h"
#include "ui/diario/desenho_diario.h"
#include "ui/kit/fontes.h"
#include "ui/kit/paleta.h"

namespace darevuze::diario::teste {
namespace {

namespace fs = std::filesystem;

// Flies the default test flight into a logbook in a temporary folder and reads the record back
// from the file, so the drawings work on what was really stored. The folder is declared first and
// so destroyed last, after the reader and the logbook that use a file inside it.
VooDiario voo_de_teste() {
  darevuze::teste::PastaTemporaria pasta;
  RelogioVirtual relogio;
  auto diario = std::make_shared<Diario>(pasta.caminho() / "diario.sqlite");
  voar_teste(diario, relogio);
  // The readings are written on another thread; without this wait the record read below could be
  // missing its last ones.
  diario->sincronizar();
  auto b = BancoDiario::abrir_leitura(pasta.caminho() / "diario.sqlite");
  return *b->ler(b->listar().at(0).id);
}

// Flown once, at first use, and shared by the tests below. A test that needs a different flight
// changes a copy.
const VooDiario& voo() {
  static const VooDiario v = voo_de_teste();
  return v;
}

const Mapa& mapa() {
  static const Mapa m = Mapa::carregar(fs::path(DAREVUZE_PASTA_ASSETS) / "mapa-terra.bin");
  return m;
}

// The flight goes from SBGR to SBRJ. SBSJ lies between them and must show up on the map, while
// SBPA, more than six degrees further south, must be left out.
const std::vector<AeroportoMapa> AEROPORTOS = {{"SBGR", -23.4356, -46.4731},
                                               {"SBRJ", -22.8099, -43.2505},
                                               {"SBSJ", -23.2292, -45.8615},
                                               {"SBPA", -29.9944, -51.1714}};

TEST(MapaDoVoo, AjustadoAoTrajetoComTerraEMar) {
  const QSize tam(800, 500);
  const DesenhoMapa d = layout_mapa(voo().leituras, AEROPORTOS, "SBGR", "SBRJ", tam);
  // Every reading inside the image, none on its edge.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  // The limits start inverted so that the first point replaces them. With no points at all the
  // four edge checks would still pass; the width check after them is the one that fails.
  for (const auto& t : d.tracos)
    for (const QPointF& p : t.pontos) {
      x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()),
      y1 = std::max(y1, p.y());
    }
  EXPECT_GT(x0, 20);
  EXPECT_LT(x1, tam.width() - 20);
  EXPECT_GT(y0, 0);
  EXPECT_LT(y1, tam.height());
  // Fitted: the track spans most of the limiting side.
  EXPECT_GT(x1 - x0, tam.width() * 0.7);
  // Coloured by phase: ground, climb, cruise, descent and the landing run.
  EXPECT_GE(d.tracos.size(), 5u);
  QStringList marcas;
  for (const auto& m : d.marcas) marcas << m.icao + (m.do_voo ? "*" : "");
  EXPECT_EQ(marcas, (QStringList{"SBGR*", "SBRJ*", "SBSJ"})) << "Porto Alegre is outside the view";
  EXPECT_FALSE(d.grade.empty());

  // The image makes its own layout, so `d` can locate its pixels only because both get the same
  // readings, airports and size.
  const QImage img = imagem_mapa(voo(), mapa(), AEROPORTOS, tam);
  struct Ponto {
    const char* nome;
    double lat, lon;
    const char* cor;
  } pontos[] = {
      {"mar ao sul de Paraty", -23.6, -44.5, COR_MAR},
      {"Vale do Paraíba", -22.7, -45.5, COR_TERRA},
      {"mar em frente a Ubatuba", -23.75, -45.2, COR_MAR},
      {"serra a oeste do Rio", -22.5, -43.9, COR_TERRA},
  };
  // Colours are compared exactly, so each point has to stay clear of the track, the grid and the
  // labels.
  for (const auto& p : pontos) {
    SCOPED_TRACE(p.nome);
    const QPoint px = d.tela(p.lat, p.lon).toPoint();
    ASSERT_TRUE(img.rect().contains(px));
    EXPECT_EQ(img.pixelColor(px), QColor(p.cor));
  }
}

TEST(PerfilDoVoo, FaixasDeFaseEToque) {
  const QSize tam(900, 220);
  const DesenhoPerfil d = layout_perfil(voo().leituras, tam);
  std::vector<QString> fases;
  for (const auto& f : d.faixas) fases.push_back(f.fase);
  EXPECT_EQ(fases,
            (std::vector<QString>{"Embarque", "Táxi", "Decolagem", "Subida", "Cruzeiro", "Descida",
                                  "Aproximação", "Pouso", "Táxi de chegada", "Chegada"}));
  // The bands tile the plot without overlapping.
  for (std::size_t i = 1; i < d.faixas.size(); ++i)
    EXPECT_NEAR(d.faixas[i].r.left(), d.faixas[i - 1].r.right(), 0.01) << i;
  // The scales end above the flight's peaks: 24,030 ft under a top of 25,000 puts the cruise at
  // about 96% of the plot's height.
  EXPECT_EQ(d.alt_max, 25000);
  EXPECT_EQ(d.vel_max, 300);
  // Cruise at 24,030 ft draws near the top; the touchdown sits where the landing band starts.
  const double y_cruzeiro = d.grafico.bottom() - 24030.0 / 25000 * d.grafico.height();
  // Image y grows downwards, so the highest altitude is the point with the smallest y.
  const auto topo =
      std::min_element(d.altitude.begin(), d.altitude.end(),
                       [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  EXPECT_NEAR(topo->y(), y_cruzeiro, 0.5);
  ASSERT_TRUE(d.x_toque);
  // Bands 6 and 7 are "Aproximação" and "Pouso" in the list checked above.
  const auto& pouso = d.faixas[7];
  EXPECT_LE(*d.x_toque, pouso.r.left());
  EXPECT_GT(*d.x_toque, d.faixas[6].r.left());

  const QImage img = imagem_perfil(voo(), tam);
  int vermelhos = 0;
  // The line, antialiased, covers one of the two pixel columns around its x whole.
  for (int y = 0; y < tam.height(); ++y) {
    bool vermelho = false;
    // For an x of 450.5 these are columns 450 and 451; for a whole x both are the same column.
    for (int x :
         {static_cast<int>(std::floor(*d.x_toque)), static_cast<int>(std::ceil(*d.x_toque))}) {
      const QColor c = img.pixelColor(x, y);
      vermelho = vermelho || (c.red() > 150 && c.green() < 90 && c.blue() < 90);
    }
    // Adds one for a row, however many of its two pixels are red, so the total is the number of
    // rows the line crosses.
    vermelhos += vermelho;
  }
  EXPECT_GT(vermelhos, 20) << "the touchdown line";
}

TEST(PousoDoVoo, ToqueClasseEQuiques) {
  const auto a = analisar_pouso(voo());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->fpm, 185);
  EXPECT_EQ(a->classe, "Suave");
  EXPECT_EQ(a->cor, QColor(ui::VERDE));
  EXPECT_EQ(a->quiques, 0);
  // `toque` is the index of the first reading on the ground, so the one before it must still be
  // airborne.
  const auto& l = voo().leituras;
  EXPECT_TRUE(l[a->toque].a.no_chao);
  EXPECT_FALSE(l[a->toque - 1].a.no_chao);

  struct Caso {
    const char* nome;
    // Offsets from the touchdown, at about one reading a second. {2, 3} is one stretch in the air
    // and so one bounce; in {2, 5} readings 3 and 4 are back on the ground, which makes two.
    std::vector<int> no_ar_apos;  // readings after the contact turned back to airborne
    int quiques;
  } casos[] = {
      {"um quique", {2, 3}, 1},
      {"dois quiques", {2, 5}, 2},
      {"depois dos 20 s não conta", {25}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    VooDiario v = voo();
    for (int k : c.no_ar_apos) v.leituras[a->toque + static_cast<std::size_t>(k)].a.no_chao = false;
    const auto b = analisar_pouso(v);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->quiques, c.quiques);
  }
  VooDiario sem_pouso = voo();
  // Only the phase changes here; the readings still say the wheels are on the ground. Ground
  // contact without a landing phase must not count as a landing.
  for (auto& x : sem_pouso.leituras)
    if (nome_fase(x.fase) == "Pouso") x.fase = indice_fase("Aproximação");
  EXPECT_FALSE(analisar_pouso(sem_pouso));
  EXPECT_FALSE(layout_pouso(sem_pouso, QSize(600, 240)));

  const QSize tam(600, 240);
  const auto d = layout_pouso(voo(), tam);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titulo, "Toque -185 fpm · Suave");
  EXPECT_EQ(d->quiques, "Sem quiques");
  // 60 s before and 20 s after at one reading a second.
  EXPECT_GE(d->vs.size(), 78);
  // The chart covers 80 s and the contact comes 60 s in, so it sits at three quarters of the
  // width.
  EXPECT_NEAR(d->x_toque, d->grafico.left() + 60.0 / 80 * d->grafico.width(), 1e-9);
  EXPECT_EQ(d->vs_min, -1500);
  // The scale's labels keep their sign and fit left of the chart.
  EXPECT_EQ(d->rotulo_min, "-1.500 fpm");
  EXPECT_EQ(d->rotulo_zero, "0 fpm");
  const QFontMetricsF m(ui::fonte_f(8));
  for (const QString& r : {d->rotulo_max, d->rotulo_min})
    EXPECT_LE(m.horizontalAdvance(r), d->grafico.left() - 6) << r.toStdString();
  // Zero lies 1500 above the bottom of a scale vs_max + 1500 tall. Were vs_max 500, that would be
  // 1500 / 2000, three quarters of the way up.
  EXPECT_NEAR(d->y_zero, d->grafico.bottom() - 1500.0 / (d->vs_max + 1500) * d->grafico.height(),
              1e-9);
  const QImage img = imagem_pouso(voo(), tam);
  int vinho = 0;
  // Only pixels of the pure colour count; those blended at the line's edges do not.
  for (int y = 0; y < tam.height(); ++y)
    for (int x = 0; x < tam.width(); ++x) vinho += img.pixelColor(x, y) == QColor(ui::VINHO);
  EXPECT_GT(vinho, 50) << "the vertical speed line";
}

TEST(MapaDoVoo, AssetDanificadoEErro) {
  darevuze::teste::PastaTemporaria pasta;
  EXPECT_THROW(Mapa::carregar(pasta.caminho() / "nada.bin"), ErroDiario);
  const fs::path ruim = pasta.caminho() / "ruim.bin";
  {
    // The inner block closes the stream, so the bytes are in the file before it is loaded.
    std::ofstream f(ruim, std::ios::binary);
    f << "DZMAPA1\n" << std::string(100, 'x');
  }
  EXPECT_THROW(Mapa::carregar(ruim), ErroDiario);
  // The real map still loads, which shows that the errors above come from the bad files and not
  // from a loader that refuses everything.
  EXPECT_GT(mapa().aneis.size(), 1000u);
}

}  // namespace
}  // namespace darevuze::diario::teste

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so this has to come first.
  // It lets the tests run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts and text drawing need a living application object, so it is created before any test and
  // outlasts them all.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
