#!/usr/bin/env bash
# Coverage map: builds the suite with gcov instrumentation (one file at a time,
# not unity, so each line belongs to its own file), runs the tests and prints
# lines and decision branches covered per directory. Not part of test.sh: the
# figure is a map of the paths no test runs, not a target.
#
#   bash scripts/cobertura.sh                 # build-cobertura/, window included
#   COBERTURA_UI=OFF bash scripts/cobertura.sh  # without the window and its tests
#
# Needs gcov (GCC) and gcovr (Debian package, installed by deps.sh when missing).
# The HTML report goes to
# build-cobertura/cobertura/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$(pwd)
BUILD=${BUILD_DIR:-build-cobertura}
JOBS=${DAREVUZE_JOBS:-6}
UI=${COBERTURA_UI:-ON}

command -v gcovr >/dev/null || bash scripts/deps.sh gcovr

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="--coverage -O0 -g" -DCMAKE_C_FLAGS="--coverage -O0 -g" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" \
  -DDAREVUZE_UNITY=OFF -DDAREVUZE_BENCH=OFF -DDAREVUZE_UI="$UI" >/dev/null
nice cmake --build "$BUILD" -j"$JOBS"
find "$BUILD" -name '*.gcda' -delete
# One test at a time: test programs that end together merge their counts into
# the same .gcda files, and two merges at once leave them mismatched ("Merge
# mismatch"), which drops a whole file's counts. A failing test still leaves
# its counts: the map is drawn either way.
nice ctest --test-dir "$BUILD" --output-on-failure >"$BUILD/ctest-cobertura.log" 2>&1 ||
  echo "some tests failed: see $BUILD/ctest-cobertura.log" >&2
tail -n 3 "$BUILD/ctest-cobertura.log"

DIRS=(base tracker sources flight diario site ui)
FILTROS=()
for d in "${DIRS[@]}"; do FILTROS+=(--filter "$RAIZ/$d/"); done
mkdir -p "$BUILD/cobertura"
# gcov's report of a file linked into many programs is sometimes one gcovr 5
# cannot parse (site/http.cpp here): that file is left out rather than the map.
gcovr --root "$RAIZ" --object-directory "$BUILD" "${FILTROS[@]}" \
  --exclude-throw-branches --exclude-unreachable-branches --gcov-ignore-parse-errors \
  --json-summary "$BUILD/cobertura/resumo.json" --html-details "$BUILD/cobertura/index.html" \
  -j "$JOBS" >/dev/null

python3 - "$BUILD/cobertura/resumo.json" "${DIRS[@]}" <<'PY'
import json, sys
resumo = json.load(open(sys.argv[1]))
dirs = sys.argv[2:]
soma = {d: [0, 0, 0, 0] for d in dirs}
for f in resumo["files"]:
    d = f["filename"].split("/")[0]
    if d in soma:
        s = soma[d]
        s[0] += f["line_covered"]; s[1] += f["line_total"]
        s[2] += f["branch_covered"]; s[3] += f["branch_total"]
def pc(a, b):
    return f"{100.0 * a / b:5.1f} %" if b else "    —  "
print(f"{'pasta':<9} {'linhas':>20} {'decisões':>20}")
for d in dirs:
    l, lt, b, bt = soma[d]
    if lt:
        print(f"{d:<9} {pc(l, lt)} {l:>6}/{lt:<6} {pc(b, bt)} {b:>6}/{bt:<6}")
PY
