#!/usr/bin/env bash
# Installs the Debian packages that building and testing flatland need, when any is missing.
# Safe to run again: it does nothing on a machine that has everything.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libglm-dev               # vector types
    libdw-dev                # symbols, files and lines of backtraces
    libgtest-dev libgmock-dev  # the project's own tests
    libbenchmark-dev         # benchmarks
    libabsl-dev time         # the benchmarks' baseline hash map; wall time and peak memory
    clang libclang-rt-14-dev # fuzz targets (libFuzzer)
    ncurses-bin              # tic and tput, for the terminal colour tests
    libxml2-utils            # xmllint: reads the JUnit XML reports in tests and the Bazel step
    # Test-only parsers for the report escaping fuzz target, linked to nothing else.
    libexpat1-dev nlohmann-json3-dev
    bazel-bootstrap          # the Bazel build and its example workspace, offline
    # Benchmark-only peers of the harness (compile time and check throughput); nothing the
    # package installs depends on them.
    catch2 doctest-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "setup: installing ${missing[*]}"
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
