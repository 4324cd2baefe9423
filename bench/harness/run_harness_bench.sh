#!/usr/bin/env bash
# Times the flatland harness against GoogleTest, Catch2 and doctest, each under its own runner,
# on the same generated test tables and prints markdown rows:
# | measure | flatland | baseline (peer) | ratio | target | met |
#
#   run_harness_bench.sh <build dir> [--smoke]
#
# Every figure is the median of 7 runs of the whole process (wall time and peak resident memory
# as GNU time reports them); the programs' runs alternate so that all see the same noise of the
# machine. Every program prints its default report to /dev/null. Catch2's and doctest's programs
# are built only where their headers are installed; without them, their rows say "not
# installed". With --smoke the
# tables are tiny and every program runs once: it only proves that everything works.
# Needs only bash, awk, sort, coreutils and GNU time.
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

flatland=$build_dir/bench/harness/flatland-harness-bench
gtest=$build_dir/bench/harness/gtest-harness-bench
thread_floor=$build_dir/bench/harness/named-thread-floor
catch2=$build_dir/bench/harness/catch2-harness-bench
doctest=$build_dir/bench/harness/doctest-harness-bench
time_program=/usr/bin/time
for program in "$flatland" "$gtest" "$thread_floor" "$time_program"; do
    if [[ ! -x $program ]]; then
        echo "$0: $program is missing (build the benchmarks; GNU time is package 'time')" >&2
        exit 1
    fi
done

if $smoke; then
    trivial_count=20 cpu_count=4 spin_us=1000 crash_count=4 runs=1
else
    trivial_count=10000 cpu_count=200 spin_us=5000 crash_count=200 runs=7
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure <key> <table> <count> <program> [words...]: one timed run, appended to <key>'s lists.
# Seconds since the epoch, to the microsecond, without starting a process where bash can.
now() {
    if [[ -n ${EPOCHREALTIME:-} ]]; then
        echo "${EPOCHREALTIME/,/.}"
    else
        date +%s.%N
    fi
}

# measure <key> <table> <count> <program> [words...]: one timed run, appended to <key>'s lists.
measure() {
    local key=$1 table=$2 count=$3
    shift 3
    local started finished
    started=$(now)
    if ! FLATLAND_BENCH_TABLE=$table FLATLAND_BENCH_COUNT=$count FLATLAND_BENCH_SPIN_US=$spin_us \
        "$time_program" -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr"; then
        echo "$0: the run failed: $*" >&2
        cat "$work/stderr" "$work/time" >&2
        exit 1
    fi
    finished=$(now)
    local kilobytes
    read -r _ kilobytes <"$work/time"
    # GNU time gives wall time in hundredths of a second, too coarse for runs of a tenth of a
    # second; the clock around it adds the same start-up of GNU time to both programs.
    awk -v started="$started" -v finished="$finished" \
        'BEGIN { printf "%.6f\n", finished - started }' >>"$work/$key.wall"
    echo "$kilobytes" >>"$work/$key.memory"
}

median() {
    sort -n "$work/$1" | awk '{ value[NR] = $1 }
        END { print NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# row <measure> <flatland list> <baseline list> <target ratio or -> <wall|memory> [<peer>]
row() {
    table_row "$1" "$(median "$2")" "$(median "$3")" \
        "$([[ $5 == memory ]] && echo kilobytes || echo seconds)" "$4" "${6:-}"
}

# peer_row <measure> <flatland list> <peer> <table> <target ratio or ->: against Catch2's or
# doctest's run of <table>, or a row saying that the peer is not installed.
peer_row() {
    local shown
    shown=$([[ $3 == catch2 ]] && echo Catch2 || echo doctest)
    if [[ -x ${!3} ]]; then
        row "$1" "$2" "$4_$3.wall" "$5" wall "$shown"
    else
        missing_peer_row "$1" "$(median "$2")" seconds "$shown" "$5"
    fi
}

with_thousands() {
    echo "$1" | sed ':again; s/\B[0-9]\{3\}\>/,&/; t again'
}

for ((run = 1; run <= runs; run++)); do
    measure trivial_serial trivial "$trivial_count" "$flatland" --test-threads 1
    measure trivial_baseline trivial "$trivial_count" "$gtest"
    measure trivial_threads trivial "$trivial_count" "$flatland" --test-threads 2
    measure thread_floor trivial "$trivial_count" "$thread_floor"
    measure cpu_serial cpu "$cpu_count" "$flatland" --test-threads 1
    measure cpu_baseline cpu "$cpu_count" "$gtest"
    measure cpu_threads cpu "$cpu_count" "$flatland" --test-threads 2
    for peer in catch2 doctest; do
        if [[ -x ${!peer} ]]; then
            measure "trivial_$peer" trivial "$trivial_count" "${!peer}"
            measure "cpu_$peer" cpu "$cpu_count" "${!peer}"
        fi
    done
    # Isolated: each test in a worker process; every crash costs a new worker.
    measure trivial_isolated trivial "$trivial_count" \
        env FLATLAND_TEST_ISOLATION=process "$flatland" --test-threads 2
    measure cpu_isolated cpu "$cpu_count" \
        env FLATLAND_TEST_ISOLATION=process "$flatland" --test-threads 2
    # Every test fails there: the run succeeds when it says so with status 101.
    measure crash_isolated crash "$crash_count" sh -c '"$@"; test $? -eq 101' sh \
        env FLATLAND_TEST_ISOLATION=process "$flatland" --test-threads 2
    measure few_trivial_isolated trivial "$crash_count" \
        env FLATLAND_TEST_ISOLATION=process "$flatland" --test-threads 2
done

trivial="$(with_thousands "$trivial_count") trivial tests"
cpu="$(with_thousands "$cpu_count") × $((spin_us / 1000)) ms CPU tests"
# At or below the fastest peer: at or below each of them.
row "harness, $trivial, serial, wall" trivial_serial.wall trivial_baseline.wall 1.0 wall GoogleTest
peer_row "harness, $trivial, serial, wall" trivial_serial.wall catch2 trivial 1.0
peer_row "harness, $trivial, serial, wall" trivial_serial.wall doctest trivial 1.0
row "harness, $cpu, 2 threads, wall" cpu_threads.wall cpu_baseline.wall 0.6 wall GoogleTest
peer_row "harness, $cpu, 2 threads, wall" cpu_threads.wall catch2 cpu 0.6
peer_row "harness, $cpu, 2 threads, wall" cpu_threads.wall doctest cpu 0.6
row "harness, $trivial, 2 threads, wall" trivial_threads.wall trivial_baseline.wall - wall \
    GoogleTest
# A new named thread for every test is the rule; its cost alone, without any test, is the floor.
row "harness, $trivial, 2 threads against serial, wall" \
    trivial_threads.wall trivial_serial.wall 2.0 wall
row "harness, $trivial, 2 threads against their bare named threads, wall" \
    trivial_threads.wall thread_floor.wall - wall
row "harness, $cpu, serial, wall" cpu_serial.wall cpu_baseline.wall - wall GoogleTest
row "harness, $trivial, serial, peak memory" trivial_serial.memory trivial_baseline.memory - \
    memory GoogleTest
row "harness, $trivial, 2 threads, isolated against in-process, wall" \
    trivial_isolated.wall trivial_threads.wall 2.0 wall
row "harness, $cpu, 2 threads, isolated against in-process, wall" \
    cpu_isolated.wall cpu_threads.wall 1.10 wall
# What one crash costs: a crashing table against a passing one of the same size. Each of the
# two workers restarts for half of the tests, so one restart takes the extra wall time per test
# twice over. No peer restarts a test process, so there is no baseline.
awk -v crashing="$(median crash_isolated.wall)" -v passing="$(median few_trivial_isolated.wall)" \
    -v count="$crash_count" 'BEGIN {
    printf "| harness, worker restart after a crash, isolated, 2 threads | %.1f ms | - | - | - | - |\n",
           (crashing - passing) * 2 / count * 1000
}'
