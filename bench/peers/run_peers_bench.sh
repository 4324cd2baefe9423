#!/usr/bin/env bash
# Times 10,000,000 passing equality checks in a loop, in one test of each framework and with no
# check at all, then the same with a context in the loop's body, and prints markdown rows:
# | measure | flatland | baseline (peer) | ratio | target | met |
#
#   run_peers_bench.sh <build dir> [--smoke]
#
# Each program times its own loops (check_loop.hpp), so that start-up and the framework's
# report are not counted; every figure is the best of 5 runs, the programs taking turns so that
# all see the same noise. With --smoke the loops are short and every program runs once: it only
# proves that everything works. Needs only bash, awk, sort and coreutils.
set -euo pipefail
source "$(dirname "$0")/../table_row.sh"

usage() {
    echo "usage: $0 <build dir> [--smoke]" >&2
    exit 2
}

[[ $# -ge 1 && $# -le 2 ]] || usage
build_dir=$1
smoke=false
if [[ $# -eq 2 ]]; then
    [[ $2 == --smoke ]] || usage
    smoke=true
fi

if $smoke; then
    iterations=1000 runs=1
else
    iterations=10000000 runs=5
fi

programs=$build_dir/bench/peers
declare -A program=(
    [bare]=$programs/peers-bare-loop
    [flatland]=$programs/peers-flatland-checks
    [gtest]=$programs/peers-gtest-checks
    [catch2]=$programs/peers-catch2-checks
    [doctest]=$programs/peers-doctest-checks
)
declare -A arguments=([flatland]="--test-threads 1")
declare -A shown=(
    [bare]="bare loop" [gtest]="GoogleTest EXPECT_EQ" [catch2]="Catch2 CHECK"
    [doctest]="doctest CHECK" [gtest_context]="GoogleTest SCOPED_TRACE + EXPECT_EQ"
    [catch2_context]="Catch2 INFO + CHECK" [doctest_context]="doctest INFO + CHECK"
)
for required in bare flatland gtest; do
    if [[ ! -x ${program[$required]} ]]; then
        echo "$0: ${program[$required]} is missing (build the benchmarks)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Catch2 and doctest are built only where their headers were found; without them, their rows
# say "not installed".
for ((run = 1; run <= runs; run++)); do
    for framework in bare flatland gtest catch2 doctest; do
        [[ -x ${program[$framework]} ]] || continue
        # shellcheck disable=SC2086 # the arguments are words
        if ! FLATLAND_PEERS_ITERATIONS=$iterations FLATLAND_PEERS_RESULTS=$work/results \
            "${program[$framework]}" ${arguments[$framework]:-} >"$work/output" 2>&1; then
            echo "$0: the run failed: ${program[$framework]}" >&2
            cat "$work/output" >&2
            exit 1
        fi
    done
done

# best <label>: the least time per check of the label's runs, or nothing.
best() {
    awk -v label="$1" '$1 == label { print $2 }' "$work/results" | sort -g | head -n 1
}

# row <measure> <flatland label> <baseline label> <target ratio or -> <program of the baseline>
row() {
    local flatland baseline
    flatland=$(best "$2")
    baseline=$(best "$3")
    if [[ -z $baseline && ! -x ${program[$5]} ]]; then
        missing_peer_row "$1" "$flatland" nanoseconds "${shown[$3]}" "$4"
        return
    fi
    if [[ -z $flatland || -z $baseline ]]; then
        echo "$0: no figure for $2 or $3" >&2
        exit 1
    fi
    table_row "$1" "$flatland" "$baseline" nanoseconds "$4" "${shown[$3]}"
}

count=$(echo "$iterations" | sed ':again; s/\B[0-9]\{3\}\>/,&/; t again')
checks="$count passing FLATLAND_EXPECT_EQ in a loop, -O2, per check"
row "$checks" flatland bare 1.05 bare
row "$checks" flatland doctest - doctest
row "$checks" flatland gtest - gtest
row "$checks" flatland catch2 - catch2
in_context="$count passing FLATLAND_CONTEXT + FLATLAND_EXPECT_EQ in a loop, -O2, per check"
row "$in_context" flatland_context doctest_context 1.00 doctest
row "$in_context" flatland_context gtest_context - gtest
row "$in_context" flatland_context catch2_context - catch2
