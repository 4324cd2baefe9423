#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: the README's run command,
# the install-only release build, the release build with debug information, the
# address+undefined sanitizer build, the thread sanitizer build, a clang++ build, the Bazel
# example workspace with its sharded reports, and a one-minute run of every fuzz target.
# Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi

jobs=$(nproc)

# The README's first command. Configured here first so that its build is the default build's,
# with this run's warning flags, and is not compiled twice.
echo "== scripts/run.sh --list"
cmake --preset default -DFLATLAND_WERROR="$werror" >/dev/null
scripts/run.sh --list

# What the README's install snippet builds: the installed libraries only, installed to a scratch
# prefix, then a program of registered tests compiled from it through pkg-config.
echo "== release preset: install only"
cmake --preset release -DFLATLAND_WERROR="$werror" >/dev/null
cmake --build --preset release -j "$jobs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
# shellcheck disable=SC2046 # pkg-config's flags are separate words
g++ -std=c++20 examples/registered/parsing_tests.cpp examples/registered/storage_tests.cpp \
    $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs \
        flatland-harness-main) -o "$scratch/registered_tests"
"$scratch/registered_tests" --list

for preset in default asan tsan clang; do
    echo "== $preset build"
    cmake --preset "$preset" -DFLATLAND_WERROR="$werror" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$jobs"
done

echo "== bazel example"
examples/bazel/check_bazel_example.sh

echo "== fuzz targets"
fuzz/run_fuzzers.sh 60
