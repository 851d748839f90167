#pragma once

#include <QKeySequence>
#include <QPushButton>
#include <QString>
#include <functional>

class QFocusEvent;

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
// Darkened from "#9A8F88": 3:1 on the disabled background.
inline constexpr const char* TEXTO_DESABILITADO = "#7C736D";

// The size a flat label with this text, font, alignment and inner margins would
// ask for: the kit's buttons keep the look and the room of the labels they were.
QSize tamanho_de_rotulo(const QString& texto, const QFont& fonte, Qt::Alignment alinhamento,
                        int margem_x, int margem_y);

// A flat button: a push button to the keyboard and to screen readers (Tab
// focus, Space and Enter, its text as its name), painted as a flat label. Acts
// on the press of the left button, not the release, and only while enabled; a
// disabled one takes no focus. The focus outline shows only for keyboard focus.
// Window thread only.
class Botao : public QPushButton {
 public:
  Botao(QWidget* pai, const QString& texto, std::function<void()> comando,
        const QString& estilo = QStringLiteral("principal"));

  void habilitar(bool sim = true);
  bool habilitado() const { return habilitado_; }
  // Runs the command as a click does: only while enabled. Every key that stands
  // for the button goes through here, so a disabled button cannot be started.
  void acionar();
  // Alt+letra presses the button; the tooltip says so ("Iniciar voo (Alt+I)").
  void atalho(QChar letra);
  // Another key that presses the button while it is on screen (F5 for a
  // page's "Atualizar"); it joins the tooltip.
  void tecla(const QKeySequence& k);

  // Colours shown now.
  QString fundo() const { return fundo_; }
  QString cor() const { return cor_; }
  // Whether the focus outline is drawn now.
  bool contorno() const { return hasFocus() && foco_teclado_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void pintar(const QString& fundo, const QString& cor);
  void _dica();

  std::function<void()> comando_;
  EstiloBotao estilo_;
  bool habilitado_ = true;
  bool foco_teclado_ = false;
  QString fundo_, cor_;
  QStringList teclas_;
  mutable QString medido_texto_;
  mutable QString medida_fonte_;
  mutable QSize medida_;
};

// Draws the 2-pixel keyboard-focus outline inside `r` in `cor`.
void desenhar_contorno_foco(QPainter& p, const QRect& r, const QColor& cor);
// Whether a focus that came for `razao` is a keyboard one (its outline shows).
bool foco_por_teclado(Qt::FocusReason razao);
// Whether the outline shows after the focus came or went, given whether it
// showed before: a box or another window taking the focus for a while keeps it.
bool contorno_ao_entrar(const QFocusEvent* e, bool antes);
bool contorno_ao_sair(const QFocusEvent* e, bool antes);

}  // namespace darevuze::ui
