#!/usr/bin/env bash
# Builds examples/consumer the three ways users consume flatland (an install prefix through
# find_package, add_subdirectory of the source tree, a plain compiler line through pkg-config)
# and checks each run byte for byte; then a --coverage build writes its coverage data, an
# AddressSanitizer build ends with LeakSanitizer's report for a leaking test, and only the
# opt-in target defines the global allocation functions.
#
#   consumer_test.sh <flatland source dir> <flatland build dir> <scratch dir> <c++ compiler>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/package_test_support.sh"
consumer="${source_dir}/examples/consumer"

expected_out="${scratch}/expected.out"
cat >"${expected_out}" <<'OUT'

running 5 tests
test math::adds_up ... ok
test math::bench_sum ... ok
test math::rejects_zero ... ok
test math::status ... ok
test memory::leaks_on_purpose ... ignored

test result: ok. 4 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out

OUT

# Runs a consumer build and compares standard output, standard error and the status.
check_run() {
    local label="$1" program="$2"
    local status=0
    env -u FLATLAND_TEST_THREADS -u FLATLAND_TEST_NOCAPTURE -u FLATLAND_BACKTRACE -u TERM \
        "${program}" --test-threads 1 >"${scratch}/${label}.out" 2>"${scratch}/${label}.err" ||
        status=$?
    [ "${status}" -eq 0 ] || fail "${label}: exit status ${status}"
    cmp -s "${expected_out}" "${scratch}/${label}.out" ||
        fail "${label}: standard output differs: $(diff "${expected_out}" "${scratch}/${label}.out")"
    [ ! -s "${scratch}/${label}.err" ] ||
        fail "${label}: standard error not empty: $(cat "${scratch}/${label}.err")"
}

# The global allocation functions a program defines (placement new is an inline of <new>).
allocation_functions() {
    nm --defined-only -C "$@" 2>/dev/null | grep -E 'operator (new|delete)' | grep -v 'void\*)$' ||
        true
}

echo "== find_package from an install prefix"
if configure_and_build installed "${consumer}" -DCMAKE_PREFIX_PATH="${prefix}"; then
    check_run installed "${scratch}/installed/consumer_tests"
    [ -z "$(allocation_functions "${scratch}/installed/consumer_tests")" ] ||
        fail "installed: the program defines global allocation functions it did not ask for"
fi
for archive in "${prefix}"/lib/libflatland*.a; do
    [ -z "$(allocation_functions "${archive}")" ] ||
        fail "$(basename "${archive}") defines global allocation functions"
done

echo "== find_package of the harness alone needs no glm"
mkdir -p "${scratch}/harness_only"
cat >"${scratch}/harness_only/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(harness_only LANGUAGES CXX)
find_package(flatland CONFIG REQUIRED COMPONENTS harness)
get_target_property(links flatland::harness INTERFACE_LINK_LIBRARIES)
if(TARGET glm::glm OR TARGET flatland::flatland OR links MATCHES "glm")
    message(FATAL_ERROR "the harness brought glm: ${links}")
endif()
CMAKE
cmake -S "${scratch}/harness_only" -B "${scratch}/harness_only/build" -G Ninja \
    -DCMAKE_CXX_COMPILER="${compiler}" -DCMAKE_PREFIX_PATH="${prefix}" \
    -DCMAKE_DISABLE_FIND_PACKAGE_glm=ON >"${scratch}/harness_only.log" 2>&1 ||
    fail "harness only: $(cat "${scratch}/harness_only.log")"

echo "== find_package, with the opt-in out-of-memory abort"
if configure_and_build oom_abort "${consumer}" -DCMAKE_PREFIX_PATH="${prefix}" \
    -DCONSUMER_OOM_ABORT=ON; then
    check_run oom_abort "${scratch}/oom_abort/consumer_tests"
    allocation_functions "${scratch}/oom_abort/consumer_tests" | grep -q 'operator new(unsigned long)' ||
        fail "oom_abort: flatland::oom_abort did not bring its operator new"
fi

echo "== find_package, built with --coverage"
if configure_and_build coverage "${consumer}" -DCMAKE_PREFIX_PATH="${prefix}" -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage; then
    [ -z "$(find "${scratch}/coverage" -name '*.gcda')" ] || fail "coverage: data before any run"
    check_run coverage "${scratch}/coverage/consumer_tests"
    [ -n "$(find "${scratch}/coverage" -name 'consumer_tests.cpp.gcda')" ] ||
        fail "coverage: no coverage data after the run"
fi

echo "== find_package, built with AddressSanitizer"
if configure_and_build asan "${consumer}" -DCMAKE_PREFIX_PATH="${prefix}" \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address; then
    # The harness itself leaves no leak behind.
    ASAN_OPTIONS=detect_leaks=1 check_run asan "${scratch}/asan/consumer_tests"
    status=0
    ASAN_OPTIONS=detect_leaks=1 "${scratch}/asan/consumer_tests" --ignored \
        >"${scratch}/asan-leak.out" 2>"${scratch}/asan-leak.err" || status=$?
    [ "${status}" -ne 0 ] || fail "asan: the leaking test ended with status 0"
    grep -q 'ERROR: LeakSanitizer: detected memory leaks' "${scratch}/asan-leak.err" ||
        fail "asan: no LeakSanitizer report: $(cat "${scratch}/asan-leak.err")"
    grep -q '^test memory::leaks_on_purpose \.\.\. ok$' "${scratch}/asan-leak.out" ||
        fail "asan: the leaking test did not run: $(cat "${scratch}/asan-leak.out")"
fi

# Without glm too: a project that uses only the harness need not have it.
echo "== add_subdirectory of the source tree, without glm"
if configure_and_build subdirectory "${consumer}" -DFLATLAND_SOURCE_DIR="${source_dir}" \
    -DCMAKE_DISABLE_FIND_PACKAGE_glm=ON; then
    check_run subdirectory "${scratch}/subdirectory/consumer_tests"
fi

echo "== a plain compiler line through pkg-config"
if flags=$(PKG_CONFIG_PATH="${prefix}/lib/pkgconfig" pkg-config --cflags --libs flatland) &&
    "${compiler}" -std=c++20 "${consumer}/consumer_tests.cpp" ${flags} \
        -o "${scratch}/pkg_config_consumer" 2>"${scratch}/pkg_config.log"; then
    check_run pkg_config "${scratch}/pkg_config_consumer"
else
    fail "pkg-config: build failed: $(cat "${scratch}/pkg_config.log")"
fi

if [ "${failures}" -ne 0 ]; then
    echo "${failures} check(s) failed" >&2
    exit 1
fi
echo "all consumer builds passed"
