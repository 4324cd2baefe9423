#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: the release build, the
# address+undefined sanitizer build, the thread sanitizer build, the Bazel example workspace
# with its sharded reports, and a one-minute run of every fuzz target. Warnings are errors when
# CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi

jobs=$(nproc)
for preset in default asan tsan; do
    echo "== $preset build"
    cmake --preset "$preset" -DFLATLAND_WERROR="$werror" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$jobs"
done

echo "== bazel example"
examples/bazel/check_bazel_example.sh

if [ -x fuzz/run_fuzzers.sh ]; then
    echo "== fuzz targets"
    fuzz/run_fuzzers.sh 60
fi
