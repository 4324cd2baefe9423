#!/usr/bin/env bash
# Installs what is missing, builds in release mode, runs the library and harness benchmarks,
# then the checks' throughput and the compile times against GoogleTest, Catch2 and doctest, and
# the large-suite benchmark, and prints one table: measure, flatland, baseline, ratio, target,
# met.
#
#   scripts/bench.sh [part ...]
#
# Parts: library, harness, peers, compile, scale, hostile; all of them, in that order, by
# default. The compile and scale parts take most of the time (about 40 and 30 minutes on 2
# cores), so the quick parts can be run on their own, repeatedly. The hostile part (about a
# minute and a half) prints a table of its own after the others: what each framework's run
# comes to when a test misbehaves.
set -euo pipefail
cd "$(dirname "$0")/.."

all_parts=(library harness peers compile scale hostile)
parts=("$@")
if [[ ${#parts[@]} -eq 0 ]]; then
    parts=("${all_parts[@]}")
fi
for part in "${parts[@]}"; do
    if [[ " ${all_parts[*]} " != *" $part "* ]]; then
        echo "usage: $0 [part ...], parts: ${all_parts[*]}" >&2
        exit 2
    fi
done

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

table_parts=()
for part in "${parts[@]}"; do
    [[ $part == hostile ]] || table_parts+=("$part")
done
if ((${#table_parts[@]} > 0)); then
    echo "| measure | flatland | baseline | ratio | target | met |"
    echo "|---|---|---|---|---|---|"
fi
for part in "${table_parts[@]}"; do
    case $part in
        library) build/default/bench/library/flatland-bench --table ;;
        *) "bench/$part/run_${part}_bench.sh" build/default ;;
    esac
done
if [[ " ${parts[*]} " == *" hostile "* ]]; then
    ((${#table_parts[@]} == 0)) || echo
    bench/hostile/run_hostile_comparison.sh build/default
fi
