#!/usr/bin/env bash
# Installs what is missing, builds in release mode, runs the library and harness benchmarks,
# then the checks' throughput and the compile times against GoogleTest, Catch2 and doctest, and
# prints one table: measure, flatland, baseline, ratio, target, met.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

echo "| measure | flatland | baseline | ratio | target | met |"
echo "|---|---|---|---|---|---|"
build/default/bench/library/flatland-bench --table
bench/harness/run_harness_bench.sh build/default
bench/peers/run_peers_bench.sh build/default
bench/compile/run_compile_bench.sh build/default
bench/scale/run_scale_bench.sh build/default
