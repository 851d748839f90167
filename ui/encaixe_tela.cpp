#include "ui/encaixe_tela.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <windows.h>

#include <QGuiApplication>
#endif

namespace darevuze::ui {

namespace {

int entre(int v, int menor, int maior) {
  return std::max(menor, std::min(v, maior));
}

// The frame around `janela`'s contents, in logical pixels. On the windows
// platform the system's own (the window's rectangle against its client area):
// Qt's estimate may leave the borders out (it does under wine), and a window
// that fits by Qt's count can then stick out by them.
QMargins moldura_de(QWidget* janela) {
  const QWindow* w = janela->windowHandle();
  QMargins m = w ? w->frameMargins() : QMargins();
#ifdef _WIN32
  if (QGuiApplication::platformName() == QLatin1String("windows")) {
    const auto h = reinterpret_cast<HWND>(janela->winId());
    RECT fora{}, dentro{};
    POINT canto{0, 0};
    if (GetWindowRect(h, &fora) && GetClientRect(h, &dentro) && ClientToScreen(h, &canto)) {
      const double r = janela->devicePixelRatioF();
      auto logico = [r](long px) { return static_cast<int>(std::ceil(std::max(0L, px) / r)); };
      m = QMargins(std::max(m.left(), logico(canto.x - fora.left)),
                   std::max(m.top(), logico(canto.y - fora.top)),
                   std::max(m.right(), logico(fora.right - (canto.x + dentro.right))),
                   std::max(m.bottom(), logico(fora.bottom - (canto.y + dentro.bottom))));
    }
  }
#endif
  return m;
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
    const QMargins moldura = moldura_de(janela_);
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
