#!/usr/bin/env bash
# flatland_discover_tests as users get it, from an install prefix of this build:
# - examples/registered: ctest shows exactly its registered tests by their qualified names, runs
#   them, and reports the ignored one as disabled;
# - tests/discovery, in each DISCOVERY_MODE: test names full of characters that CMake quotes,
#   lists or comments (and one that looks like an option) reach ctest as prefix + name + suffix,
#   and each CTest test runs exactly its own test; a listing that crashes, fails with status 101
#   or hangs fails the build or the ctest run with the program's output.
#
#   discovery_test.sh <flatland source dir> <flatland build dir> <scratch dir> <c++ compiler>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/package_test_support.sh"

# The test names of `ctest -N` in a build directory, one a line, in ctest's order; a disabled
# test's name is followed by " (Disabled)".
ctest_names() {
    local dir="$1"
    shift
    ctest --test-dir "${dir}" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'
}

# Compares two files of lines, and shows both when they differ.
expect_same_lines() {
    local label="$1" expected="$2" actual="$3"
    cmp -s "${expected}" "${actual}" ||
        fail "${label}: expected"$'\n'"$(cat "${expected}")"$'\n'"got"$'\n'"$(cat "${actual}")"
}

echo "== examples/registered: FLATLAND_TEST functions under ctest"
registered="${scratch}/registered"
if configure_and_build registered "${source_dir}/examples/registered" \
    -DCMAKE_PREFIX_PATH="${prefix}"; then
    cat >"${scratch}/registered.expected" <<'NAMES'
parsing::digits::tests::reads::nine
parsing::digits::tests::reads::zero
parsing::digits::tests::reads_every_digit
parsing::digits::tests::reads_one_digit
parsing::digits::tests::rejects_a_letter
storage::tests::Shelf::holds_one_more
storage::tests::keeps_insertion_order
storage::tests::starts_empty::std::deque<int>
storage::tests::starts_empty::std::vector<int>
storage::tests::talks_to_the_service (Disabled)
NAMES
    ctest_names "${registered}" >"${scratch}/registered.names" || fail "registered: ctest -N failed"
    expect_same_lines "registered: ctest -N" "${scratch}/registered.expected" \
        "${scratch}/registered.names"
    run_log="${scratch}/registered.ctest"
    status=0
    ctest --test-dir "${registered}" >"${run_log}" 2>&1 || status=$?
    [ "${status}" -eq 0 ] || fail "registered: ctest exit status ${status}: $(cat "${run_log}")"
    grep -q '^100% tests passed, 0 tests failed out of 9$' "${run_log}" ||
        fail "registered: not 9 tests passed: $(cat "${run_log}")"
    grep -q 'talks_to_the_service \.*\*\*\*Not Run (Disabled)' "${run_log}" ||
        fail "registered: the ignored test is not shown disabled: $(cat "${run_log}")"
fi

echo "== examples/registered, multi-configuration generator"
if CMAKE_GENERATOR="Ninja Multi-Config" configure_and_build registered_multi \
    "${source_dir}/examples/registered" -DCMAKE_PREFIX_PATH="${prefix}"; then
    # Only the default configuration, Debug, is built; ctest lists that of its -C.
    ctest_names "${scratch}/registered_multi" -C Debug >"${scratch}/registered_multi.names" ||
        fail "registered_multi: ctest -C Debug -N failed"
    expect_same_lines "registered_multi: ctest -C Debug -N" "${scratch}/registered.expected" \
        "${scratch}/registered_multi.names"
    run_log="${scratch}/registered_multi.ctest"
    status=0
    ctest --test-dir "${scratch}/registered_multi" -C Release >"${run_log}" 2>&1 || status=$?
    [ "${status}" -ne 0 ] && grep -q 'registered_tests_NOT_BUILT' "${run_log}" ||
        fail "registered_multi: Release, not built, did not fail: $(cat "${run_log}")"
fi

# What tests/discovery/CMakeLists.txt gives odd_names.
odd_prefix='pre[;]$ "x" '
odd_suffix=' #suf\'

# Checks a build of tests/discovery: the CTest names are the listed names with prefix and
# suffix (then listing_failures' one test), the labels reached every odd_names test, and running
# CTest test i alone runs exactly test i of the listing, which records its own name.
check_odd_names() {
    local label="$1" dir="${scratch}/$1"
    local -a listed ignored expected shown
    mapfile -t listed < <("${dir}/odd_names" --list | sed -n 's/: test$//p')
    mapfile -t ignored < <("${dir}/odd_names" --list --ignored | sed -n 's/: test$//p')
    if [ "${#listed[@]}" -lt 2 ] || [ "${#ignored[@]}" -ne 1 ]; then
        fail "${label}: odd_names lists ${#listed[@]} tests, ${#ignored[@]} ignored"
        return
    fi

    expected=()
    local name
    for name in "${listed[@]}"; do
        if [ "${name}" = "${ignored[0]}" ]; then
            expected+=("${odd_prefix}${name}${odd_suffix} (Disabled)")
        else
            expected+=("${odd_prefix}${name}${odd_suffix}")
        fi
    done
    printf '%s\n' "${expected[@]}" >"${dir}.expected"
    ctest_names "${dir}" -L names >"${dir}.labelled" || fail "${label}: ctest -N -L names failed"
    expect_same_lines "${label}: ctest -N -L names" "${dir}.expected" "${dir}.labelled"
    echo "failures::only_test" >>"${dir}.expected"
    ctest_names "${dir}" >"${dir}.names" || fail "${label}: ctest -N failed"
    expect_same_lines "${label}: ctest -N" "${dir}.expected" "${dir}.names"
    mapfile -t shown <"${dir}.names"

    local index status
    for index in "${!listed[@]}"; do
        name="${listed[index]}"
        rm -f "${dir}/record.txt"
        status=0
        ctest --test-dir "${dir}" -I "$((index + 1)),$((index + 1))" >"${dir}.run" 2>&1 ||
            status=$?
        [ "${status}" -eq 0 ] ||
            fail "${label}: ctest test $((index + 1)) (${name}) failed: $(cat "${dir}.run")"
        if [ "${name}" = "${ignored[0]}" ]; then
            [ ! -e "${dir}/record.txt" ] ||
                fail "${label}: the ignored test ran: $(cat "${dir}/record.txt")"
            grep -q 'Not Run (Disabled)' "${dir}.run" ||
                fail "${label}: ${name} not disabled: $(cat "${dir}.run")"
        else
            printf '%s\n' "${name}" >"${dir}.expected-record"
            touch "${dir}/record.txt"
            expect_same_lines "${label}: tests run by ctest test $((index + 1)), ${shown[index]}" \
                "${dir}.expected-record" "${dir}/record.txt"
        fi
    done
}

# Expects `command...` to fail with every text in `texts` (a name of an array) in its output.
expect_failure_with() {
    local label="$1" texts="$2"
    shift 2
    local -n wanted="${texts}"
    local status=0
    "$@" >"${scratch}/failure.out" 2>&1 || status=$?
    [ "${status}" -ne 0 ] || fail "${label}: succeeded: $(cat "${scratch}/failure.out")"
    local text
    for text in "${wanted[@]}"; do
        grep -qF -- "${text}" "${scratch}/failure.out" ||
            fail "${label}: no '${text}' in: $(cat "${scratch}/failure.out")"
    done
}

crash_texts=("command: ${scratch}/" "/listing_failures --list" "result: "
    "listing_failures: about to crash")
duplicate_texts=("result: exit status 101" "listing_failures: two tests share a name"
    'error: more than one test is named `failures::only_test`')
hang_texts=("result: Process terminated due to timeout (DISCOVERY_TIMEOUT 3 s)"
    "listing_failures: about to hang")

echo "== tests/discovery, POST_BUILD"
post_build="${scratch}/post_build"
if configure_and_build post_build "${source_dir}/tests/discovery" \
    -DCMAKE_PREFIX_PATH="${prefix}" -DDISCOVERY_MODE=POST_BUILD; then
    check_odd_names post_build
    for failure in crash duplicate hang; do
        # Linked again, so that the post-build step runs.
        rm -f "${post_build}/listing_failures"
        DISCOVERY_FAILURE="${failure}" expect_failure_with "post_build: ${failure}" \
            "${failure}_texts" cmake --build "${post_build}" --target listing_failures
    done
    # The program now looks built, but its failed listing left no tests: ctest lists it again.
    DISCOVERY_FAILURE=crash expect_failure_with "post_build: ctest after a failed build" \
        crash_texts ctest --test-dir "${post_build}"
    [ "$(ctest_names "${post_build}" | tail -n 1)" = "failures::only_test" ] ||
        fail "post_build: no test of listing_failures once its listing works"
fi

echo "== tests/discovery, PRE_TEST"
pre_test="${scratch}/pre_test"
if configure_and_build pre_test "${source_dir}/tests/discovery" \
    -DCMAKE_PREFIX_PATH="${prefix}" -DDISCOVERY_MODE=PRE_TEST; then
    [ ! -e "${pre_test}/odd_names_tests.cmake" ] || fail "pre_test: the build listed the tests"
    # The first ctest lists; the test protocol's shard and filter variables must not narrow it.
    TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=1 TESTBRIDGE_TEST_ONLY=odd::plain \
        ctest --test-dir "${pre_test}" -N >/dev/null || fail "pre_test: the first ctest -N failed"
    check_odd_names pre_test
    # An unchanged program is not listed again: the failure it would now show stays hidden.
    status=0
    DISCOVERY_FAILURE=crash ctest --test-dir "${pre_test}" -N >"${scratch}/pre_test.relist" 2>&1 ||
        status=$?
    [ "${status}" -eq 0 ] ||
        fail "pre_test: listed again without a change: $(cat "${scratch}/pre_test.relist")"
    for failure in crash duplicate hang; do
        touch "${pre_test}/listing_failures"
        DISCOVERY_FAILURE="${failure}" expect_failure_with "pre_test: ${failure}" \
            "${failure}_texts" ctest --test-dir "${pre_test}"
    done
    [ "$(ctest_names "${pre_test}" | tail -n 1)" = "failures::only_test" ] ||
        fail "pre_test: no test of listing_failures once its listing works"
fi

if [ "${failures}" -ne 0 ]; then
    echo "${failures} check(s) failed" >&2
    exit 1
fi
echo "all discovery checks passed"
