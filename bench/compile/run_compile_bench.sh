#!/usr/bin/env bash
# Times the compilation of the same generated tests with flatland, GoogleTest, Catch2 and
# doctest, and prints markdown rows: | measure | flatland | baseline (peer) | ratio | target | met |
#
#   run_compile_bench.sh <build dir> [--runs N | --smoke]
#
# The sources are those of generate_compile_sources.sh: one file with the header and one test
# (the header's cost), and 10 files x 50 tests x 20 equality checks, fatal and non-fatal, beside
# the same tests without checks. The cost of a check is (time of the 10 files with checks - time
# of the 10 files without) / the number of checks. Then the link of the 10 objects with fatal
# checks and the framework's main: flatland's harness libraries from <build dir>, GoogleTest's
# installed libraries, and Catch2's and doctest's main TU, compiled once outside the timing.
#
# Every compile is g++ -std=c++20, at -O0 and at -O2, one at a time so that the cores of the
# machine do not blur the figures; each figure is the best of N runs (3 by default) of that one
# compile or link, and the frameworks take turns file by file so that all see the same noise.
# With --smoke the sources are tiny and everything runs once: it only proves that it all works.
# Scratch files go to <build dir>/compile-bench. Needs bash, awk, coreutils and g++.
set -euo pipefail

usage() {
    echo "usage: $0 <build dir> [--runs N | --smoke]" >&2
    exit 2
}

[[ $# -ge 1 && $# -le 3 ]] || usage
build_dir=$(cd "$1" && pwd)
shift
runs=3 files=10 tests=50 checks=20
smoke=false
case "${1:-}" in
    "") ;;
    --smoke)
        [[ $# -eq 1 ]] || usage
        smoke=true runs=1 files=2 tests=2 checks=2
        ;;
    --runs)
        [[ $# -eq 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage
        runs=$2
        ;;
    *) usage ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
include_dir=$(cd "$here/../../include" && pwd)
compiler=${CXX_FOR_COMPILE_BENCH:-g++}
flatland_libraries=(
    "$build_dir/harness_main/libflatland_harness_main.a"
    "$build_dir/harness/libflatland_harness.a"
    "$build_dir/checks/libflatland_checks.a"
)
for library in "${flatland_libraries[@]}"; do
    if [[ ! -f $library ]]; then
        echo "$0: $library is missing (build flatland_harness_main in $build_dir)" >&2
        exit 1
    fi
done

# A framework whose header is not installed is left out; its rows say so.
frameworks=(flatland)
declare -A installed=([flatland]=true)
declare -A header=([gtest]=gtest/gtest.h [catch2]=catch2/catch.hpp [doctest]=doctest/doctest.h)
declare -A shown=([flatland]=flatland [gtest]=GoogleTest [catch2]=Catch2 [doctest]=doctest)
for peer in gtest catch2 doctest; do
    if echo "#include <${header[$peer]}>" | "$compiler" -std=c++20 -fsyntax-only -x c++ - \
        2>/dev/null; then
        frameworks+=("$peer")
        installed[$peer]=true
    else
        installed[$peer]=false
    fi
done

work=$build_dir/compile-bench
rm -rf "$work"
mkdir -p "$work/objects"
"$here/generate_compile_sources.sh" "$work/src" "$files" "$tests" "$checks"

now() {
    echo "${EPOCHREALTIME/,/.}"
}

# timed <key> <command...>: runs the command once and keeps its wall time in <key>'s list.
timed() {
    local key=$1
    shift
    local started finished
    started=$(now)
    if ! "$@" 2>"$work/stderr"; then
        echo "$0: failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    finished=$(now)
    awk -v started="$started" -v finished="$finished" \
        'BEGIN { printf "%.6f\n", finished - started }' >>"$work/$key.times"
}

# compile <framework> <level> <source name> [key]: one timed compile to an object kept for the
# link; the key defaults to <framework>.<level>.<source name>.
compile() {
    local framework=$1 level=$2 name=$3
    timed "${4:-$framework.$level.$name}" "$compiler" -std=c++20 "$level" -I"$include_dir" \
        -c "$work/src/$framework/$name.cpp" -o "$work/objects/$framework.$level.$name.o"
}

link_program() {
    local framework=$1 level=$2
    local objects=()
    for ((file = 0; file < files; ++file)); do
        objects+=("$work/objects/$framework.$level.fatal_$file.o")
    done
    local libraries=()
    case $framework in
        flatland) libraries=("${flatland_libraries[@]}" -ldw -lelf -pthread) ;;
        gtest) libraries=(-lgtest -lgtest_main -pthread) ;;
        *) objects+=("$work/objects/$framework.$level.main.o") ;;
    esac
    timed "$framework.$level.link" "$compiler" "$level" "${objects[@]}" "${libraries[@]}" \
        -o "$work/objects/$framework.$level.program"
}

levels=(-O0 -O2)

# Catch2's and doctest's runner: compiled once, outside the timing.
for level in "${levels[@]}"; do
    for framework in catch2 doctest; do
        if ${installed[$framework]}; then
            compile "$framework" "$level" main untimed
        fi
    done
done

for ((run = 1; run <= runs; ++run)); do
    for level in "${levels[@]}"; do
        for framework in "${frameworks[@]}"; do
            compile "$framework" "$level" header
        done
        for ((file = 0; file < files; ++file)); do
            for kind in fatal nonfatal plain; do
                for framework in "${frameworks[@]}"; do
                    compile "$framework" "$level" "${kind}_$file"
                done
            done
        done
        for framework in "${frameworks[@]}"; do
            link_program "$framework" "$level"
        done
    done
done

# A smoke run also proves that the programs run and that their tests pass.
if $smoke; then
    for framework in "${frameworks[@]}"; do
        for level in "${levels[@]}"; do
            if ! "$work/objects/$framework.$level.program" >"$work/output" 2>&1; then
                echo "$0: the $framework program built at $level failed" >&2
                cat "$work/output" >&2
                exit 1
            fi
        done
    done
fi

best() {
    sort -g "$work/$1.times" | head -n 1
}

# seconds <framework> <level> <what>: the figure of one measure, in seconds.
#   header      the file with the header and one test
#   fatal       per check: (10 files with fatal checks - 10 files without) / number of checks
#   nonfatal    the same with non-fatal checks
#   link        the link of the program
seconds() {
    local framework=$1 level=$2 what=$3
    case $what in
        header | link)
            best "$framework.$level.$what"
            ;;
        *)
            local file with=0 without=0
            for ((file = 0; file < files; ++file)); do
                with=$(awk -v sum="$with" -v add="$(best "$framework.$level.${what}_$file")" \
                    'BEGIN { printf "%.6f", sum + add }')
                without=$(awk -v sum="$without" -v add="$(best "$framework.$level.plain_$file")" \
                    'BEGIN { printf "%.6f", sum + add }')
            done
            awk -v with="$with" -v without="$without" -v count=$((files * tests * checks)) \
                'BEGIN { printf "%.9f", (with - without) / count }'
            ;;
    esac
}

# row <measure> <level> <what> <peer> <target ratio or -> <unit: s or ms>
row() {
    local measure=$1 level=$2 what=$3 peer=$4 target=$5 unit=$6
    if ! ${installed[$peer]}; then
        printf '| %s | - | not installed (%s) | - | %s | - |\n' "$measure" "${shown[$peer]}" \
            "$([[ $target == - ]] && echo - || echo "<= $target")"
        return
    fi
    awk -v measure="$measure" -v flatland="$(seconds flatland "$level" "$what")" \
        -v baseline="$(seconds "$peer" "$level" "$what")" -v peer="${shown[$peer]}" \
        -v target="$target" -v unit="$unit" 'BEGIN {
        scale = unit == "ms" ? 1000 : 1
        format = unit == "ms" ? "%.3f ms" : "%.3f s"
        shown_flatland = sprintf(format, flatland * scale)
        shown_baseline = sprintf(format " (%s)", baseline * scale, peer)
        # A peer whose checks cost less than the noise of its plain files has no ratio.
        if (baseline <= 0) {
            shown_ratio = "n/a"
        } else {
            shown_ratio = sprintf("%.2f", flatland / baseline)
        }
        if (target == "-") {
            met = "-"
        } else if (shown_ratio == "n/a") {
            met = "n/a"
            target = "<= " target
        } else {
            met = shown_ratio + 0 <= target + 0 ? "yes" : "no"
            target = "<= " target
        }
        printf "| %s | %s | %s | %s | %s | %s |\n", measure, shown_flatland, shown_baseline,
               shown_ratio, target, met
    }'
}

count=$((files * tests * checks))
with_thousands() {
    echo "$1" | sed ':again; s/\B[0-9]\{3\}\>/,&/; t again'
}
per_check="check: ($files files with $(with_thousands $count) checks - the same files without) / $(with_thousands $count)"
for level in "${levels[@]}"; do
    measure="compile $level, header + 1 test"
    row "$measure" "$level" header doctest 1.00 s
    row "$measure" "$level" header gtest - s
    row "$measure" "$level" header catch2 - s
    for kind in fatal nonfatal; do
        if [[ $kind == fatal ]]; then
            flavour="ASSERT/REQUIRE"
        else
            flavour="EXPECT/CHECK"
        fi
        measure="compile $level, per $flavour $per_check"
        row "$measure" "$level" "$kind" doctest 1.00 ms
        row "$measure" "$level" "$kind" gtest 0.50 ms
        row "$measure" "$level" "$kind" catch2 - ms
    done
    measure="link $level, $files objects + main or library"
    row "$measure" "$level" link doctest - s
    row "$measure" "$level" link gtest - s
    row "$measure" "$level" link catch2 - s
done
