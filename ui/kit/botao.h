#pragma once

#include <QLabel>
#include <QString>
#include <functional>

namespace darevuze::ui {

// Background, text and background under the pointer of a button style.
struct EstiloBotao {
  const char* fundo;
  const char* texto;
  const char* sob_cursor;
};

// "principal" (also for an unknown name), "secundario", "claro", "amarelo".
EstiloBotao estilo_botao(const QString& nome);

inline constexpr const char* FUNDO_DESABILITADO = "#D9CFC6";
inline constexpr const char* TEXTO_DESABILITADO = "#9A8F88";

// A flat label button: acts on the press of the left button, not the release, and
// only while enabled. Window thread only.
class Botao : public QLabel {
 public:
  Botao(QWidget* pai, const QString& texto, std::function<void()> comando,
        const QString& estilo = QStringLiteral("principal"));

  void habilitar(bool sim = true);
  bool habilitado() const { return habilitado_; }
  // Runs the command as a click does: only while enabled. Every key that stands
  // for the button goes through here, so a disabled button cannot be started.
  void acionar();

  // Colours shown now.
  QString fundo() const { return fundo_; }
  QString cor() const { return cor_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void pintar(const QString& fundo, const QString& cor);

  std::function<void()> comando_;
  EstiloBotao estilo_;
  bool habilitado_ = true;
  QString fundo_, cor_;
};

}  // namespace darevuze::ui
