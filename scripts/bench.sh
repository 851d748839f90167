#!/usr/bin/env bash
# Builds the benchmarks, optimised, in build-rel (BUILD_REL_DIR); the test
# command does not build them. CONTRIBUTING.md says how to run each one.
#   bash scripts/bench.sh
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/deps.sh
build="${BUILD_REL_DIR:-build-rel}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAREVUZE_BENCH=ON
cmake --build "$build" -j "$(nproc)"
echo "benchmarks em $build/bench/"
