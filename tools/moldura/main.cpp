// darevuze-moldura TÍTULO: the first visible top-level window whose title
// starts with TÍTULO, as Windows places it, against the work area of its
// monitor (the screen without the taskbar), in physical pixels:
//   janela L T R B
//   area L T R B
//   dentro sim|nao
// Exits 0 when the window, frame included, lies inside the work area, 1 when
// it does not, 2 when there is no such window. A console program for the
// scripts that drive the Windows program under wine.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

struct Busca {
  std::wstring titulo;
  HWND achada = nullptr;
};

BOOL CALLBACK olhar(HWND h, LPARAM p) {
  auto* b = reinterpret_cast<Busca*>(p);
  if (!IsWindowVisible(h) || GetWindow(h, GW_OWNER)) return TRUE;
  wchar_t t[512] = {};
  GetWindowTextW(h, t, 512);
  if (std::wstring(t).rfind(b->titulo, 0) != 0) return TRUE;
  b->achada = h;
  return FALSE;
}

}  // namespace

int main() {
  // The title in UTF-16, whatever the code page.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 2) {
    std::fputs("uso: darevuze-moldura TITULO\n", stderr);
    return 2;
  }
  // Physical pixels, as the scaled program's own are.
  SetProcessDPIAware();
  Busca b{argv[1]};
  EnumWindows(olhar, reinterpret_cast<LPARAM>(&b));
  if (!b.achada) {
    std::fputs("janela não encontrada\n", stderr);
    return 2;
  }
  RECT j{};
  GetWindowRect(b.achada, &j);
  MONITORINFO m{};
  m.cbSize = sizeof m;
  GetMonitorInfoW(MonitorFromWindow(b.achada, MONITOR_DEFAULTTONEAREST), &m);
  const RECT& a = m.rcWork;
  const bool dentro =
      j.left >= a.left && j.top >= a.top && j.right <= a.right && j.bottom <= a.bottom;
  std::printf("janela %ld %ld %ld %ld\narea %ld %ld %ld %ld\ndentro %s\n", j.left, j.top, j.right,
              j.bottom, a.left, a.top, a.right, a.bottom, dentro ? "sim" : "nao");
  return dentro ? 0 : 1;
}
