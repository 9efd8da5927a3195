#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (arguments go to each program,
# e.g. --benchmark_filter=Swap).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvo_install_packages

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_TESTS=OFF -DORVO_GUI=ON -DORVO_BENCH=ON >/dev/null
cmake --build build/bench -j "$(orvo_jobs)"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
