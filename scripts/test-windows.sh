#!/usr/bin/env bash
# Cross-builds the Qt-free core for Windows with MinGW-w64 (tracker, sources
# with the real SimConnect adapter, site without the Qt credential store,
# flight, the replay tool and their tests) and runs the tests under wine
# through ctest. Installs what is missing first, and caches the
# cross-built dependencies, so a second run only builds what changed.
#   bash scripts/test-windows.sh
# BUILD_DIR_WIN (build-win), DAREVUZE_CACHE_WINDOWS (~/.cache/darevuze-windows)
# and DAREVUZE_JOBS (nproc) change the defaults.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

# dpkg-dev unpacks the source packages (apt-get source).
bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64 dpkg-dev

cache="${DAREVUZE_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/darevuze-windows}"
export DAREVUZE_CACHE_WINDOWS="$cache"
jobs="${DAREVUZE_JOBS:-$(nproc)}"
prefixo="$(bash scripts/deps-windows.sh "$cache" | tail -n1)"

# wine: a prefix of our own, quiet, without the Mono and Gecko installers.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
export WINEPREFIX="$cache/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
[ -f "$WINEPREFIX/system.reg" ] || echo "== prefixo do wine em $WINEPREFIX"
# The server starts in the prefix folder: it must exist before the first boot.
mkdir -p "$WINEPREFIX"
# One wine server for the whole run, ended when the run ends. Booting the prefix
# here starts wine's own background services with their output closed: started
# by the first test instead, they would hold its output open and ctest would
# wait for them.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1

build="${BUILD_DIR_WIN:-build-win}"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64-x86_64.cmake" \
  -DDAREVUZE_PREFIXO_WIN="$prefixo" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAREVUZE_UI=OFF -DDAREVUZE_BENCH=OFF -DDAREVUZE_SITE_LOCAL=OFF
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
