#include "ui/encaixe_tela.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace darevuze::ui {

namespace {

int entre(int v, int menor, int maior) {
  return std::max(menor, std::min(v, maior));
}

// Lives as a child of the window it keeps on the screen.
class GuardaTela : public QObject {
 public:
  GuardaTela(QWidget* janela, QSize minimo) : QObject(janela), janela_(janela), minimo_(minimo) {
    if (minimo.isValid()) janela->setMinimumSize(minimo);
    janela->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == janela_ && e->type() == QEvent::Show && !visto_) {
      visto_ = true;
      if (QWindow* w = janela_->windowHandle())
        connect(w, &QWindow::screenChanged, this, [this] {
          _seguir_tela();
          // After the platform has rescaled the window for the new screen.
          QTimer::singleShot(0, this, [this] { _aplicar(false); });
        });
      _seguir_tela();
      _aplicar(true);
    }
    return false;
  }

 private:
  // Taskbar moved or resized, resolution changed: the free area follows.
  void _seguir_tela() {
    if (tela_) disconnect(tela_, nullptr, this, nullptr);
    tela_ = janela_->screen();
    if (tela_)
      connect(tela_, &QScreen::availableGeometryChanged, this, [this] { _aplicar(false); });
  }

  void _aplicar(bool primeira) {
    QScreen* tela = janela_->screen();
    if (!tela) return;
    const QWindow* w = janela_->windowHandle();
    const QMargins moldura = w ? w->frameMargins() : QMargins();
    // Without a minimum of its own, the window keeps its layout's.
    const QSize minimo = minimo_.isValid() ? minimo_ : janela_->minimumSizeHint();
    const Encaixe e =
        encaixar(tela->availableGeometry(), moldura, janela_->geometry(), minimo, primeira);
    if (minimo_.isValid()) janela_->setMinimumSize(e.minimo);
    // The window manager places a maximised or minimised window itself.
    if (janela_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
      return;
    if (e.geometria != janela_->geometry()) janela_->setGeometry(e.geometria);
  }

  QWidget* janela_;
  const QSize minimo_;
  bool visto_ = false;
  QPointer<QScreen> tela_;
};

}  // namespace

Encaixe encaixar(const QRect& livre, const QMargins& moldura, const QRect& atual,
                 const QSize& minimo, bool centrar) {
  const QSize cabe(std::max(1, livre.width() - moldura.left() - moldura.right()),
                   std::max(1, livre.height() - moldura.top() - moldura.bottom()));
  Encaixe e;
  e.minimo = minimo.boundedTo(cabe);
  const QSize tamanho = atual.size().boundedTo(cabe).expandedTo(e.minimo);
  QRect fora(atual.topLeft() - QPoint(moldura.left(), moldura.top()), tamanho.grownBy(moldura));
  if (!livre.contains(fora)) {
    if (centrar) fora.moveCenter(livre.center());
    fora.moveLeft(entre(fora.left(), livre.left(), livre.left() + livre.width() - fora.width()));
    fora.moveTop(entre(fora.top(), livre.top(), livre.top() + livre.height() - fora.height()));
  }
  e.geometria = QRect(fora.topLeft() + QPoint(moldura.left(), moldura.top()), tamanho);
  return e;
}

void manter_na_tela(QWidget* janela, QSize minimo) {
  new GuardaTela(janela, minimo);
}

}  // namespace darevuze::ui
