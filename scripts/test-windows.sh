#!/usr/bin/env bash
# Cross-builds the whole program for Windows with MinGW-w64 (Qt from Debian's
# own source package, the window, the real SimConnect adapter, the local airline
# site the tests fly against) and runs every test there under wine through
# ctest. Installs what is missing first, and caches the cross-built
# dependencies, so a second run only builds what changed.
#   bash scripts/test-windows.sh
# BUILD_DIR_WIN (build-win), DAREVUZE_CACHE_WINDOWS (~/.cache/darevuze-windows)
# and DAREVUZE_JOBS (nproc) change the defaults.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
. scripts/comum-windows.sh

bash scripts/deps.sh "${PACOTES_WINDOWS[@]}"

cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache"
compilar_windows

export WINEPREFIX="$cache/wine"
preparar_wine

# Qt under wine. wine hands a Windows program no variable whose name starts
# with QT_, but drops the WINE of WINEQT_…: the offscreen platform, and the
# fonts it reads (it sees no system fonts): DejaVu, and the fallback font with
# the side menu's "＋". The Qt DLLs are found through WINEPATH.
fontes="$build/fontes-qt"
mkdir -p "$fontes"
ln -sf /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf "$fontes/"
export WINEPATH="$(caminho_wine "$prefixo_qt/bin")"
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR="$(caminho_wine "$fontes")"

# Tests on the windows platform need a display: a virtual one for the run.
# wine starts the desktop (explorer.exe) and the RPC service (rpcss.exe) when a
# program first needs them; one window program starts them before the tests.
# (ctest's emulator, cmake/wine-teste.sh, keeps them off ctest's pipes.)
com_tela() {
  local aquecer='"$1" "$2" --gtest_filter="BotaoPlano.*" </dev/null >/dev/null 2>&1 || true
    shift 2
    exec "$@"'
  local cmd=(bash -c "$aquecer" _ "$wine" "$build/tests/ui/darevuze_ui_tests.exe" "$@")
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "${cmd[@]}"
  else
    "${cmd[@]}"
  fi
}
# Programs wine ended before they started, repeated once: told at the end.
export DAREVUZE_WINE_REPETIDOS="$build/wine-repetidos.txt"
rm -f "$DAREVUZE_WINE_REPETIDOS"
contar_repetidos() {
  [ -s "$DAREVUZE_WINE_REPETIDOS" ] || return 0
  echo "== o wine não iniciou $(wc -l <"$DAREVUZE_WINE_REPETIDOS") programa(s) da primeira vez; repetidos:" >&2
  cat "$DAREVUZE_WINE_REPETIDOS" >&2
}
trap 'contar_repetidos; "$wineserver" -k 2>/dev/null || true' EXIT
com_tela ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
# What only a real window manager shows (the mini panel and landing notice
# after the main window is minimised), again on the windows platform.
WINEQT_QPA_PLATFORM=windows com_tela ctest --test-dir "$build" --output-on-failure \
  --timeout 600 -R 'JanelaMinimizada'
