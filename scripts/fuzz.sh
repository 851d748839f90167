#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer (ASan + UBSan)
# in build-fuzz and runs each one in turn, niced, one process at a time.
#   bash scripts/fuzz.sh                  # every target, 600 s each
#   bash scripts/fuzz.sh fuzz_replay 60   # one target, 60 s
# The growing corpus stays in build-fuzz/corpus/<target>; an input that makes a
# target fail lands in build-fuzz/falhas/<target>/ (copy it into
# tests/fuzz/casos/<target>/ once the fault is fixed, so ctest replays it).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

# libFuzzer's runtime is only recommended by Debian's clang.
bash scripts/deps.sh clang libclang-rt-14-dev

ALVOS=(fuzz_retomada fuzz_mensagens fuzz_replay fuzz_config fuzz_site_local)
if [ $# -ge 1 ]; then ALVOS=("$1"); fi
segundos="${2:-600}"

build="${BUILD_FUZZ_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAREVUZE_FUZZ=ON -DDAREVUZE_UI=OFF -DDAREVUZE_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target "${ALVOS[@]}"

# The configuration and resume targets write files on every run: in memory when possible.
[ -d /dev/shm ] && export TMPDIR=/dev/shm

for alvo in "${ALVOS[@]}"; do
  corpus="$build/corpus/$alvo"
  falhas="$build/falhas/$alvo"
  mkdir -p "$corpus" "$falhas"
  dirs=("$corpus")
  for d in tests/fuzz/casos/$alvo tests/fuzz/sementes/$alvo; do
    [ -d "$d" ] && dirs+=("$d")
  done
  echo "== $alvo: $segundos s"
  # One job; the input size and RSS limits turn an unbounded allocation into a fault.
  nice -n "${NICE:-10}" "$build/tests/fuzz/$alvo" "${dirs[@]}" \
    -dict="tests/fuzz/dicionarios/$alvo.dict" -max_total_time="$segundos" \
    -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$falhas/" 2>&1 | tee "$build/$alvo.log" | grep -E '^(#[0-9]+ +(INITED|DONE|pulse)|stat::|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written|propriedade violada)' || true
done
