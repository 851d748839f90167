// Draws the airline's logo and the window icon:
//   darevuze-gerar-assets [PASTA]   (default: ./assets)

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtEndian>
#include <vector>

namespace {

const QColor VINHO("#7A0E18");
const QColor ESCURO("#3A070C");
const QColor AMARELO("#FFC20E");

// An airliner seen from above, nose up, in a unit box centred on the origin.
QPainterPath aviao() {
  QPainterPath p;
  // Clockwise from the nose, with y growing downwards. Nose and tail lie on the axis and the other
  // points are mirrored in pairs, so a change on one side needs its twin on the other.
  const QPointF pontos[] = {
      {0.00, -0.50}, {0.05, -0.42}, {0.06, -0.12}, {0.46, 0.08},  {0.46, 0.16},   {0.06, 0.05},
      {0.05, 0.32},  {0.18, 0.42},  {0.18, 0.48},  {0.00, 0.43},  {-0.18, 0.48},  {-0.18, 0.42},
      {-0.05, 0.32}, {-0.06, 0.05}, {-0.46, 0.16}, {-0.46, 0.08}, {-0.06, -0.12}, {-0.05, -0.42},
  };
  p.moveTo(pontos[0]);
  for (const auto& pt : pontos) p.lineTo(pt);
  p.closeSubpath();
  return p;
}

// `tamanho` is the pixels per unit of the outline, which is 0.98 long: 70 draws about 69 pixels.
// The painter's state is restored for the caller.
void desenhar_aviao(QPainter& g, QPointF centro, double tamanho, double graus) {
  g.save();
  // Points go through these in reverse: scaled, turned about the aircraft's own centre, then moved
  // into place. Another order would swing the aircraft around the image's corner.
  g.translate(centro);
  g.rotate(graus);
  g.scale(tamanho, tamanho);
  g.setPen(Qt::NoPen);
  g.setBrush(AMARELO);
  g.drawPath(aviao());
  g.restore();
}

QImage logo() {
  QImage img(220, 110, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(VINHO);
  g.drawRoundedRect(QRectF(0, 0, 220, 110), 14, 14);
  g.setBrush(AMARELO);
  g.drawRect(QRectF(0, 92, 220, 5));
  desenhar_aviao(g, {46, 46}, 70, 45);
  QFont f;
  f.setFamilies({"DejaVu Serif", "Georgia"});
  // Sizes in pixels keep the text in its boxes whatever the screen's resolution.
  f.setPixelSize(25);
  f.setBold(true);
  f.setItalic(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRectF(86, 14, 130, 40), Qt::AlignLeft | Qt::AlignVCenter, "Razurad");
  QFont v;
  v.setFamilies({"DejaVu Sans", "Segoe UI"});
  v.setPixelSize(15);
  v.setBold(true);
  v.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  g.setFont(v);
  g.setPen(AMARELO);
  g.drawText(QRectF(88, 52, 130, 26), Qt::AlignLeft | Qt::AlignVCenter, "VIRTUAL");
  return img;
}

// Measures are fractions of the side, so one drawing serves each size.
QImage icone(int lado) {
  QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(VINHO);
  g.drawRoundedRect(QRectF(0, 0, lado, lado), lado * 0.18, lado * 0.18);
  g.setBrush(ESCURO);
  g.drawRect(QRectF(0, lado * 0.84, lado, lado * 0.16));
  // Drawn after the dark band because it overlaps the band's top: it spans 0.80 to 0.85 and the
  // band starts at 0.84.
  g.setBrush(AMARELO);
  g.drawRect(QRectF(0, lado * 0.80, lado, lado * 0.05));
  desenhar_aviao(g, {lado * 0.5, lado * 0.42}, lado * 0.78, 45);
  return img.convertToFormat(QImage::Format_ARGB32);
}

// One single-image ICO written by Qt's "ico" plugin.
QByteArray ico_simples(const QImage& img) {
  QByteArray dados;
  QBuffer buf(&dados);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "ico");
  // Empty when the plugin is absent or the write fails; main tells by the length.
  if (!w.write(img)) return {};
  return dados;
}

// The plugin writes one image per file; the container holds several, so the
// entries of single-image files are joined under one directory.
QByteArray juntar(const std::vector<QByteArray>& simples) {
  // Each input needs its 6-byte header and 16-byte entry, 22 bytes in all, which main checks
  // beforehand.
  const int n = static_cast<int>(simples.size());
  QByteArray dir(6 + 16 * n, '\0');
  // Header: a zero, type 1 for icons, and the number of images, little-endian on any machine.
  qToLittleEndian<quint16>(0, dir.data());
  qToLittleEndian<quint16>(1, dir.data() + 2);
  qToLittleEndian<quint16>(static_cast<quint16>(n), dir.data() + 4);
  QByteArray corpo;
  // Offsets count from the start of the file, so the first image follows the directory: six images
  // put it at 6 + 16 * 6 = 102.
  quint32 deslocamento = static_cast<quint32>(dir.size());
  for (int i = 0; i < n; ++i) {
    const QByteArray& s = simples[i];
    const char* e = s.constData() + 6;
    const quint32 tam = qFromLittleEndian<quint32>(e + 8);
    const quint32 ini = qFromLittleEndian<quint32>(e + 12);
    char* d = dir.data() + 6 + 16 * i;
    // The entry's first 8 bytes describe the image and stay valid; the offset must be rewritten,
    // since the image moves. If the first image takes 1000 bytes, the second starts at 1102.
    std::copy(e, e + 8, d);
    qToLittleEndian<quint32>(tam, d + 8);
    qToLittleEndian<quint32>(deslocamento, d + 12);
    corpo += s.mid(ini, tam);
    deslocamento += tam;
  }
  return dir + corpo;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform when built. Offscreen needs
  // no display, and a platform already chosen is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream out(stdout);
  const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
  QDir().mkpath(pasta);
  const QDir d(pasta);

  if (!logo().save(d.filePath("logo.png"), "PNG")) {
    out << "falhou: logo.png\n";
    return 1;
  }
  std::vector<QByteArray> partes;
  for (int lado : {16, 24, 32, 48, 64, 128}) {
    QByteArray s = ico_simples(icone(lado));
    if (s.size() < 22) {
      out << "o Qt não tem o formato \"ico\"\n";
      return 1;
    }
    partes.push_back(s);
  }
  // Opened only after each size has been encoded, so a missing format leaves an existing icon
  // untouched.
  QFile f(d.filePath("darevuze.ico"));
  if (!f.open(QIODevice::WriteOnly) || f.write(juntar(partes)) < 0) {
    out << "falhou: darevuze.ico\n";
    return 1;
  }
  f.close();
  out << d.filePath("logo.png") << "\n" << d.filePath("darevuze.ico") << "\n";
  return 0;
}
