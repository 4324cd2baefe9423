#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (with the address and undefined-behaviour
# sanitizers) and runs each for a fixed time with a fixed seed.
#
#   fuzz/run_fuzzers.sh [seconds per fuzzer, default 20] [build dir, default build/fuzz]
#
# New inputs go to a temporary directory; the committed seed corpora are only read.
set -euo pipefail

seconds="${1:-20}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${2:-${root}/build/fuzz}"
seed=1

# One line per fuzzer: "<target> <seed corpus directory under fuzz/corpus>".
fuzzers=(
    "command_line_fuzzer command_line"
    "terminfo_fuzzer terminfo"
    "report_escaping_fuzzer report_escaping"
)

cmake -S "${root}" -B "${build}" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DFLATLAND_BUILD_TESTS=OFF \
    -DFLATLAND_BUILD_FUZZERS=ON \
    -DFLATLAND_SANITIZE=address+undefined \
    -DFLATLAND_WERROR=ON

targets=()
for entry in "${fuzzers[@]}"; do
    read -r target _ <<<"${entry}"
    targets+=("${target}")
done
ninja -C "${build}" -j2 "${targets[@]}"

scratch="$(mktemp -d)"
trap 'rm -rf "${scratch}"' EXIT

for entry in "${fuzzers[@]}"; do
    read -r target corpus <<<"${entry}"
    echo "== ${target}: ${seconds} s, seed ${seed}"
    mkdir -p "${scratch}/${target}"
    "${build}/fuzz/${target}" -seed="${seed}" -max_total_time="${seconds}" \
        -artifact_prefix="${scratch}/${target}-" \
        "${scratch}/${target}" "${root}/fuzz/corpus/${corpus}" || {
        echo "${target} failed; artifacts:" >&2
        ls -l "${scratch}/${target}-"* >&2 || true
        cp "${scratch}/${target}-"* "${build}/" 2>/dev/null || true
        exit 1
    }
done
