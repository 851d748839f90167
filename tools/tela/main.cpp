// darevuze-tela: what a script driving the window on an X display needs to see.
//   darevuze-tela captura ARQUIVO.png   the whole screen, as PNG
//   darevuze-tela botao [ARQUIVO.png]   "x y" of the page's main button (the
//                                       live screen when no file is given)
// The main button ("✈  Iniciar voo", "Encerrar e enviar") is the one drawn in
// the brand red with white text; the side menu's current item shares the
// colour, so of every red block the lowest one is taken. Exits 1 when none is
// on the screen (a disabled button is grey).

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTextStream>
#include <optional>
#include <vector>

namespace {

constexpr QRgb VERMELHO = 0xC8102E;

bool vermelho(QRgb c) {
  auto perto = [](int a, int b) { return a - b <= 10 && b - a <= 10; };
  return perto(qRed(c), qRed(VERMELHO)) && perto(qGreen(c), qGreen(VERMELHO)) &&
         perto(qBlue(c), qBlue(VERMELHO));
}

// The red blocks of a screen: each connected red area with its bounding box
// and how much of the box is red (text cuts holes in a button's fill).
struct Bloco {
  QRect caixa;
  long long pixels = 0;
};

std::vector<Bloco> blocos(const QImage& img) {
  const int w = img.width(), h = img.height();
  std::vector<char> visto(static_cast<std::size_t>(w) * h, 0);
  std::vector<Bloco> saida;
  std::vector<QPoint> pilha;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (visto[i] || !vermelho(img.pixel(x, y))) continue;
      Bloco b;
      b.caixa = QRect(x, y, 1, 1);
      visto[i] = 1;
      pilha.push_back({x, y});
      while (!pilha.empty()) {
        const QPoint p = pilha.back();
        pilha.pop_back();
        ++b.pixels;
        b.caixa |= QRect(p, QSize(1, 1));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint q = p + d;
          if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h) continue;
          const std::size_t j = static_cast<std::size_t>(q.y()) * w + q.x();
          if (visto[j] || !vermelho(img.pixel(q))) continue;
          visto[j] = 1;
          pilha.push_back(q);
        }
      }
      saida.push_back(b);
    }
  }
  return saida;
}

std::optional<QPoint> botao_principal(const QImage& img) {
  std::optional<QRect> melhor;
  for (const Bloco& b : blocos(img)) {
    const QRect& c = b.caixa;
    // Button-sized at any scaling from 100 % to 200 %, and mostly filled.
    if (c.height() < 18 || c.height() > 90 || c.width() < 60 || c.width() > 600) continue;
    if (b.pixels < 0.6 * c.width() * c.height()) continue;
    if (!melhor || c.center().y() > melhor->center().y()) melhor = c;
  }
  if (!melhor) return std::nullopt;
  return melhor->center();
}

QImage tela() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList a = QGuiApplication::arguments();
  QTextStream out(stdout), err(stderr);
  if (a.size() == 3 && a[1] == "captura") {
    const QImage img = tela();
    if (img.isNull() || !img.save(a[2], "PNG")) {
      err << "darevuze-tela: não consegui capturar a tela em " << a[2] << "\n";
      return 2;
    }
    return 0;
  }
  if ((a.size() == 2 || a.size() == 3) && a[1] == "botao") {
    QImage img = a.size() == 3 ? QImage(a[2]) : tela();
    if (img.isNull()) {
      err << "darevuze-tela: imagem vazia\n";
      return 2;
    }
    img = img.convertToFormat(QImage::Format_RGB32);
    const auto p = botao_principal(img);
    if (!p) return 1;
    out << p->x() << " " << p->y() << "\n";
    return 0;
  }
  err << "uso: darevuze-tela captura ARQUIVO.png | darevuze-tela botao [ARQUIVO.png]\n";
  return 2;
}
