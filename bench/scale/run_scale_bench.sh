#!/usr/bin/env bash
# Times flatland against GoogleTest at the size of a large suite: one program of many small tests
# (generate_scale_suite.sh), built, relinked, discovered into ctest and run, and prints markdown
# rows: | measure | flatland | GoogleTest | ratio | target | met |
#
#   run_scale_bench.sh <build dir> [--smoke | --tests N]
#
# For 5,000 and 20,000 tests (--tests N: N only; --smoke: 200, every step once), each framework
# gets a project of its own, built with g++ -O2 -g at -j2 through CMake and Ninja; flatland comes
# from an install of <build dir> to a scratch prefix. Measured, frameworks taking turns:
#   clean build                 configure untimed, then the whole build once
#   link plus discovery         the program removed and built again: the link and the
#                               POST_BUILD discovery that lists its tests for ctest
#   link without discovery      the same with the discovery turned off (SCALE_DISCOVERY=none)
#   discovery step alone        the link's POST_BUILD command, as build.ninja has it, run by
#                               itself on the linked program: the listing and the CTest file
#   incremental build           after touching one of the 50 sources: one compile, the link and
#                               the discovery
#   serial run                  every test, the default report to /dev/null (flatland with
#                               --test-threads 1, GoogleTest as it runs by default)
#   JUnit run                   the same, writing JUnit XML (XML_OUTPUT_FILE, --gtest_output)
#   ctest -N                    ctest reading the discovered tests
#   PROPERTIES                  flatland's discovery step with PROPERTIES LABELS unit TIMEOUT 60
#                               against its discovery step without them
# Every figure but the clean build is the median of 5 runs. Each run also checks that ctest sees
# every test (with the label, in the PROPERTIES build) and that the JUnit files hold every test;
# the first also runs three of the discovered tests through ctest.
# Scratch files go to <build dir>/scale-bench. Needs bash, awk, coreutils, cmake, ninja, g++ and
# GoogleTest's development package.
set -euo pipefail
source "$(dirname "$0")/../table_row.sh"

usage() {
    echo "usage: $0 <build dir> [--smoke | --tests N]" >&2
    exit 2
}

[[ $# -ge 1 && $# -le 3 ]] || usage
build_dir=$(cd "$1" && pwd)
shift
sizes=(5000 20000) runs=5
case "${1:-}" in
    "") ;;
    --smoke)
        [[ $# -eq 1 ]] || usage
        sizes=(200) runs=1
        ;;
    --tests)
        [[ $# -eq 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage
        sizes=("$2")
        ;;
    *) usage ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
frameworks=(flatland gtest)

if ! grep -q flatlandConfig.cmake "$build_dir/cmake_install.cmake" 2>/dev/null; then
    echo "$0: $build_dir has no install rules (configure it with FLATLAND_INSTALL=ON)" >&2
    exit 1
fi

# The harness and GoogleTest read these; one left over from the caller (a ctest run under a
# test protocol, say) would change what is measured.
while read -r variable; do
    unset "$variable"
done < <(compgen -e | grep -E '^(FLATLAND_|GTEST_|TEST_|TESTBRIDGE_|XML_OUTPUT_FILE$)' || true)

work=$build_dir/scale-bench
rm -rf "$work"
mkdir -p "$work/times"
cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log"

now() {
    echo "${EPOCHREALTIME/,/.}"
}

# timed <key> <command...>: runs the command once, its output to a log, and keeps its wall time
# in <key>'s list.
timed() {
    local key=$1
    shift
    local started finished
    started=$(now)
    if ! "$@" >"$work/log" 2>&1; then
        echo "$0: failed: $*" >&2
        tail -n 50 "$work/log" >&2
        exit 1
    fi
    finished=$(now)
    awk -v started="$started" -v finished="$finished" \
        'BEGIN { printf "%.6f\n", finished - started }' >>"$work/times/$key"
}

quiet() {
    if ! "$@" >"$work/log" 2>&1; then
        echo "$0: failed: $*" >&2
        tail -n 50 "$work/log" >&2
        exit 1
    fi
}

# expect_count <what> <expected> <actual>
expect_count() {
    if [[ $3 != "$2" ]]; then
        echo "$0: $1: $3, expected $2" >&2
        exit 1
    fi
}

# ctest_total <build tree> [ctest options...]: the number of tests ctest -N reports.
ctest_total() {
    local tree=$1
    shift
    ctest --test-dir "$tree" -N "$@" | awk '/^Total Tests:/ { print $3 }'
}

project_dir() {
    echo "$work/$1-$2"
}

# configure <framework> <tests> <discovery: plain|properties|none>
configure() {
    local dir
    dir=$(project_dir "$1" "$2")
    quiet cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O2 -g" -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DSCALE_DISCOVERY="$3"
}

build() {
    cmake --build "$1" -j 2
}

# relink <key> <framework> <tests>: the program removed and built again, timed.
relink() {
    local tree
    tree=$(project_dir "$2" "$3")/build
    rm -f "$tree/scale_tests"
    timed "$1" build "$tree"
}

# time_discovery <key> <framework> <tests>: the POST_BUILD command of the program's link, timed.
time_discovery() {
    local tree command
    tree=$(project_dir "$2" "$3")/build
    # Ninja escapes '$', ' ' and ':' with a '$'.
    command=$(awk '/^build / { link = $2 ~ /^scale_tests:?$/ }
        link && /^  POST_BUILD = / { sub(/^  POST_BUILD = /, ""); print; exit }' \
        "$tree/build.ninja" | sed 's/\$\([$ :]\)/\1/g')
    if [[ -z $command ]]; then
        echo "$0: no POST_BUILD command for scale_tests in $tree/build.ninja" >&2
        exit 1
    fi
    timed "$1" sh -c "$command"
}

run_serial() {
    if [[ $1 == flatland ]]; then
        "$2" --test-threads 1 >/dev/null
    else
        "$2" >/dev/null
    fi
}

run_junit() {
    if [[ $1 == flatland ]]; then
        XML_OUTPUT_FILE=$3 "$2" --test-threads 1 >/dev/null
    else
        "$2" --gtest_output="xml:$3" >/dev/null
    fi
}

median() {
    sort -g "$work/times/$1" | awk '{ value[NR] = $1 }
        END { print NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# row <measure> <flatland seconds> <baseline seconds> <target ratio or ->
row() {
    table_row "$1" "$2" "$3" seconds "$4"
}

with_thousands() {
    echo "$1" | sed ':again; s/\B[0-9]\{3\}\>/,&/; t again'
}

declare -A seconds=()
size=""
# row_of <measure> <key in seconds> <target>: a row of the size being measured.
row_of() {
    row "scale, $size, $1" "${seconds[flatland.$2]}" "${seconds[gtest.$2]}" "$3"
}

for tests in "${sizes[@]}"; do
    for framework in "${frameworks[@]}"; do
        dir=$(project_dir "$framework" "$tests")
        "$here/generate_scale_suite.sh" "$framework" "$tests" "$dir/src"
        configure "$framework" "$tests" plain
        timed "$framework.$tests.clean" build "$dir/build"
    done

    for ((run = 1; run <= runs; ++run)); do
        # The link with and without the discovery, and flatland's with PROPERTIES, each time
        # after reconfiguring: only the link's POST_BUILD command changes, nothing compiles.
        for discovery in none properties plain; do
            for framework in "${frameworks[@]}"; do
                if [[ $discovery == properties && $framework != flatland ]]; then
                    continue
                fi
                configure "$framework" "$tests" "$discovery"
                relink "$framework.$tests.link_$discovery" "$framework" "$tests"
                if [[ $discovery != none ]]; then
                    time_discovery "$framework.$tests.discovery_$discovery" "$framework" "$tests"
                fi
                if [[ $discovery == properties ]]; then
                    tree=$(project_dir "$framework" "$tests")/build
                    expect_count "ctest -N -L unit after the discovery with PROPERTIES" "$tests" \
                        "$(ctest_total "$tree" -L unit)"
                fi
            done
        done

        for framework in "${frameworks[@]}"; do
            dir=$(project_dir "$framework" "$tests")
            touch "$dir/src/tests_0.cpp"
            timed "$framework.$tests.incremental" build "$dir/build"
        done

        for framework in "${frameworks[@]}"; do
            program=$(project_dir "$framework" "$tests")/build/scale_tests
            timed "$framework.$tests.serial" run_serial "$framework" "$program"
        done

        for framework in "${frameworks[@]}"; do
            dir=$(project_dir "$framework" "$tests")
            junit=$dir/junit.xml
            rm -f "$junit"
            timed "$framework.$tests.junit" run_junit "$framework" "$dir/build/scale_tests" "$junit"
            expect_count "testcases in the $framework JUnit file" "$tests" \
                "$(grep -o '<testcase ' "$junit" | wc -l)"
        done

        for framework in "${frameworks[@]}"; do
            tree=$(project_dir "$framework" "$tests")/build
            timed "$framework.$tests.ctest_list" ctest --test-dir "$tree" -N
            expect_count "ctest -N for $framework" "$tests" "$(ctest_total "$tree")"
            # The commands the discovery wrote run the tests they name.
            if ((run == 1)); then
                quiet ctest --test-dir "$tree" -I 1,3 --output-on-failure
            fi
        done
    done

    for framework in "${frameworks[@]}"; do
        for measure in clean link_none link_plain discovery_plain incremental serial junit \
            ctest_list; do
            seconds[$framework.$measure]=$(median "$framework.$tests.$measure")
        done
    done

    size="$(with_thousands "$tests") tests"
    row_of "clean build, 50 files, g++ -O2 -g, -j2, wall" clean -
    row_of "link plus discovery (program removed, built again), wall" link_plain 1.5
    row_of "link without discovery, wall" link_none -
    row_of "discovery step alone (the link's POST_BUILD command by itself), wall" \
        discovery_plain 1.5
    row_of "incremental build after touching one file, wall" incremental -
    row_of "serial run, report to /dev/null, wall" serial -
    row_of "serial run writing JUnit XML, wall" junit -
    row_of "ctest -N, wall" ctest_list -
    row "scale, $size, flatland discovery step with PROPERTIES LABELS unit TIMEOUT 60 against without, wall" \
        "$(median "flatland.$tests.discovery_properties")" "${seconds[flatland.discovery_plain]}" 2.0
done
