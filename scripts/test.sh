#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# normal build (with the worker's race test under ThreadSanitizer), then every
# test without a window again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the whole program cross-built for Windows, its tests under wine, and a
# pilot's flight with the installed Windows program. Each native pass's tests
# run beside the next build; the wine passes run alone. Benchmarks are not tests:
# scripts/bench.sh builds them. At the end (also after a failure) a table gives
# each stage's wall clock and CPU time.
# SANITIZADORES=0 skips the sanitizer pass (a quick local run).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

. scripts/comum-windows.sh
. scripts/etapas.sh
etapas_iniciar
fundo=""
lado_pids=()
lado_logs=()
terminar() {
  local rc=$?
  [ -z "$fundo" ] || kill -- -"$fundo" 2>/dev/null || true
  for p in "${lado_pids[@]}"; do kill -- -"$p" 2>/dev/null || true; done
  etapas_resumo >&2
  rm -f "$ETAPAS_ARQ"
  exit "$rc"
}
trap terminar EXIT

etapa_medir pacotes bash scripts/deps.sh "${PACOTES_WINDOWS[@]}"

# The Windows libraries (Qt above all, then cached) build in the background at
# low priority while the native passes run: they take the CPU the native
# builds leave, and all of it while the tests wait.
cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache"
mkdir -p "$cache/logs"
setsid bash -c '. scripts/etapas.sh
  etapa_medir "Windows: bibliotecas (fundo)" nice -n 15 bash scripts/deps-windows.sh "$1" &&
  etapa_medir "Windows: Qt (fundo)" nice -n 15 bash scripts/deps-windows-qt.sh "$1"' \
  _ "$cache" >"$cache/logs/fundo.log" 2>&1 &
fundo=$!

# A pass's tests mostly wait (servers, child processes, real-time clocks): they
# run beside the next build, their output kept in a log and shown when they are
# waited for. `ao_lado nome log comando...` starts one; `esperar_ao_lado` waits
# for every one started, shows the logs and fails when any failed.
ao_lado() {
  local nome="$1" log="$2"
  shift 2
  setsid bash -c '. scripts/etapas.sh; n="$1" l="$2"; shift 2; etapa_medir "$n" "$@" >"$l" 2>&1' \
    _ "$nome" "$log" "$@" &
  lado_pids+=("$!")
  lado_logs+=("$log")
}
esperar_ao_lado() {
  local rc=0 i
  for i in "${!lado_pids[@]}"; do
    wait "${lado_pids[$i]}" || rc=1
    cat "${lado_logs[$i]}"
  done
  lado_pids=()
  lado_logs=()
  return "$rc"
}

# Line tables only (-g1): backtraces keep their lines, and the build takes a
# third less time than with full debug information.
build="${BUILD_DIR:-build}"
compilar_nativo() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAREVUZE_TSAN_VOO=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DDAREVUZE_BENCH=OFF
  cmake --build "$build" -j "$(nproc)"
}
etapa_medir "nativo: compilar" compilar_nativo
ao_lado "nativo: testes" "$build/ctest.log" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600

if [ "${SANITIZADORES:-1}" != "0" ]; then
  # -O1 keeps the instrumented build and run quick. The Qt window (ui/ and its
  # tests) is left out to keep the whole command within its time budget.
  # Everything that reads outside input (tracker, sources, flight worker, site
  # replies, configuration, local site, formatters, the fuzz inputs) is in.
  build_san="${BUILD_SAN_DIR:-build-asan}"
  compilar_san() {
    cmake -S . -B "$build_san" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
      -DDAREVUZE_ASAN_UBSAN=ON -DDAREVUZE_BENCH=OFF -DDAREVUZE_UI=OFF
    cmake --build "$build_san" -j "$(nproc)"
  }
  etapa_medir "sanitizadores: compilar" compilar_san
  ao_lado "sanitizadores: testes" "$build_san/ctest.log" env \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$raiz/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$build_san" --output-on-failure -j "$(nproc)" --timeout 900
fi

# The whole program built for Windows, its tests under wine, then a pilot's
# flight with the installed program.
esperar_fundo() {
  if ! wait "$fundo"; then
    fundo=""
    tail -n 40 "$cache/logs/fundo.log" >&2
    echo "falhou: as bibliotecas para Windows (log em $cache/logs/fundo.log)" >&2
    return 1
  fi
  fundo=""
}
etapa_medir "Windows: esperar as bibliotecas" esperar_fundo
etapa_medir "Windows: compilar" compilar_windows
# The wine passes run alone: the flight keeps the pace of a real one.
etapa_medir "esperar os testes nativos" esperar_ao_lado
etapa_medir "Windows: testes sob o wine" bash scripts/test-windows.sh
etapa_medir "Windows: pacote e voo sob o wine" bash scripts/voo-windows.sh
