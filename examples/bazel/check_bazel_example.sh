#!/usr/bin/env bash
# CI's Bazel step: tests this example workspace, and flatland's own flatland-tests through it,
# with Bazel, offline; then checks from the three shards' JUnit reports that each of the
# example's tests ran exactly once, in its own shard, with the outcome it should have.
set -euo pipefail
cd "$(dirname "$0")"

./check_shard_reports_test.sh

listing="$(mktemp)"
# Bazel's server would otherwise stay up for hours, holding memory on a shared machine.
trap 'rm -f "${listing}"; bazel shutdown 2>/dev/null || true' EXIT

# Warnings are errors in CI, as in the CMake builds.
werror=()
if [ -n "${CI:-}" ]; then
    werror=(--copt=-Werror)
fi

# Both targets share one build of the harness, so flatland-tests costs only its own sources.
# --nocache_test_results: the reports come from this run, not an earlier one.
bazel test "${werror[@]}" --nocache_test_results //:example_tests @flatland//:flatland-tests

# The program's own list of its tests, unsharded, is what the shards must add up to.
env -u TEST_TOTAL_SHARDS -u TEST_SHARD_INDEX -u TESTBRIDGE_TEST_ONLY \
    bazel-bin/example_tests --list --format terse >"${listing}"

# shard_count in BUILD.bazel; the example's one ignored test.
./check_shard_reports.sh "${listing}" 3 bazel-testlogs/example_tests \
    example::color::every_hex_value_round_trips
