#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# normal build (with the worker's race test under ThreadSanitizer), then every
# test without a window again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the whole program cross-built for Windows, its tests under wine, and a
# pilot's flight with the installed Windows program. Benchmarks are not tests:
# scripts/bench.sh builds them.
# SANITIZADORES=0 skips the sanitizer pass (a quick local run).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

. scripts/comum-windows.sh
bash scripts/deps.sh "${PACOTES_WINDOWS[@]}"

# The Windows libraries (Qt above all: half an hour of both cores on a fresh
# machine, then cached) build in the background at low priority while the
# native passes run: their tests spend most of their time waiting.
cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache"
mkdir -p "$cache/logs"
setsid bash -c 'nice -n 15 bash scripts/deps-windows.sh "$1" && nice -n 15 bash scripts/deps-windows-qt.sh "$1"' \
  _ "$cache" >"$cache/logs/fundo.log" 2>&1 &
fundo=$!
trap 'kill -- -$fundo 2>/dev/null || true' EXIT

# Line tables only (-g1): backtraces keep their lines, and the build takes a
# third less time than with full debug information.
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAREVUZE_TSAN_VOO=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DDAREVUZE_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600

if [ "${SANITIZADORES:-1}" != "0" ]; then
  # -O1 keeps the instrumented build and run quick. The Qt window (ui/ and its
  # tests) is left out: the whole command, with all it builds, must stay within
  # 85 minutes on a fresh 2-core machine.
  # Everything that reads outside input (tracker, sources, flight worker, site
  # replies, configuration, local site, formatters, the fuzz inputs) is in.
  build_san="${BUILD_SAN_DIR:-build-asan}"
  cmake -S . -B "$build_san" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
    -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DDAREVUZE_ASAN_UBSAN=ON -DDAREVUZE_BENCH=OFF -DDAREVUZE_UI=OFF
  cmake --build "$build_san" -j "$(nproc)"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
  LSAN_OPTIONS="suppressions=$raiz/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$build_san" --output-on-failure -j "$(nproc)" --timeout 900
fi

# The whole program built for Windows, its tests under wine, then a pilot's
# flight with the installed program.
if ! wait "$fundo"; then
  tail -n 40 "$cache/logs/fundo.log" >&2
  echo "falhou: as bibliotecas para Windows (log em $cache/logs/fundo.log)" >&2
  exit 1
fi
bash scripts/test-windows.sh
bash scripts/voo-windows.sh
