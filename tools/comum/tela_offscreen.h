#pragma once

// A screen of chosen size and scale for Qt's offscreen platform, described as
// Windows describes one: its free area (the screen without the taskbar) in
// physical pixels, and the scale of the display settings. The window then sees
// the free area in logical pixels (1920 x 1008 at 1.5 is 1280 x 672), as on a
// laptop. Window thread, before the application object exists.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMargins>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace darevuze::ferramentas {

struct TelaOffscreen {
  int largura = 1920;
  int altura = 1040;
  double escala = 1.0;  // 1.5 is Windows' 150 %

  QString nome() const { return QStringLiteral("%1x%2@%3").arg(largura).arg(altura).arg(escala); }
};

// Windows 10 and 11's frame around a window's contents, title bar included, in
// logical pixels (the same at every scale of a per-monitor aware program); the
// offscreen platform's own is 2 pixels all round.
inline const QMargins MOLDURA_WINDOWS(8, 31, 8, 8);

// "1920x1008@1.5" (the scale may be left out: 1); nullopt when malformed.
inline std::optional<TelaOffscreen> ler_tela(const QString& texto) {
  static const QRegularExpression re(
      QStringLiteral(R"(^(\d{3,5})x(\d{3,5})(?:@(\d+(?:\.\d+)?))?$)"));
  const auto m = re.match(texto);
  if (!m.hasMatch()) return std::nullopt;
  TelaOffscreen t{m.captured(1).toInt(), m.captured(2).toInt(),
                  m.captured(3).isEmpty() ? 1.0 : m.captured(3).toDouble()};
  if (t.escala < 1.0 || t.escala > 4.0) return std::nullopt;
  return t;
}

// The platform's configuration for `t`, in a temporary folder inside the
// current one, removed with this object. Qt takes the file's path after a ":",
// so the path must carry no drive letter: one relative to the current folder
// has none.
class ConfigTela {
 public:
  explicit ConfigTela(const TelaOffscreen& t) : ConfigTela(std::vector<TelaOffscreen>{t}) {}
  // Several screens side by side, the first on the left and primary.
  explicit ConfigTela(const std::vector<TelaOffscreen>& telas)
      : pasta_(QDir::current().filePath(QStringLiteral("tela-offscreen-XXXXXX"))) {
    if (!pasta_.isValid()) return;
    QJsonArray lista;
    int x = 0;
    for (const TelaOffscreen& t : telas) {
      // Windows' own model: 96 dots per inch at 100 %, the scale as the logical DPI.
      // Qt adds the screens in the order of their names: the first one is the primary.
      lista.append(QJsonObject{{"name", QString::number(lista.size()) + " " + t.nome()},
                               {"x", x},
                               {"y", 0},
                               {"width", t.largura},
                               {"height", t.altura},
                               {"logicalDpi", static_cast<int>(std::lround(96 * t.escala))},
                               {"logicalBaseDpi", 96},
                               {"dpr", 1.0}});
      x += t.largura;
    }
    QFile f(pasta_.filePath(QStringLiteral("tela.json")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(QJsonObject{{"screens", lista}}).toJson()) < 0)
      return;
    arquivo_ = QDir::current().relativeFilePath(f.fileName());
  }
  // Empty when it could not be written.
  const QString& arquivo() const { return arquivo_; }

 private:
  QTemporaryDir pasta_;
  QString arquivo_;
};

// The program's arguments, with the offscreen platform and the screen of
// `config` added when it is given, ready for the application object; they must
// outlive it.
class ArgumentosQt {
 public:
  ArgumentosQt(int argc, char** argv, const ConfigTela* config) {
    for (int i = 0; i < argc; ++i) textos_.emplace_back(argv[i]);
    if (config && !config->arquivo().isEmpty()) {
      textos_.emplace_back("-platform");
      textos_.push_back("offscreen:configfile=" +
                        QDir::toNativeSeparators(config->arquivo()).toLocal8Bit().toStdString());
    }
    for (auto& t : textos_) ponteiros_.push_back(t.data());
    ponteiros_.push_back(nullptr);
    argc_ = static_cast<int>(textos_.size());
  }
  int& argc() { return argc_; }
  char** argv() { return ponteiros_.data(); }

 private:
  std::vector<std::string> textos_;
  std::vector<char*> ponteiros_;
  int argc_ = 0;
};

}  // namespace darevuze::ferramentas
