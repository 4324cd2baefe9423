#!/usr/bin/env bash
# The package built by one compiler and used by a project built by another, both ways: the
# install of this build (<c++ compiler>) and a package of the same sources built by <other c++
# compiler> (the libraries only, as the release preset builds them), each used by
# tests/package/compiler_mix built with the other compiler at -O0 and at -O2 through pkg-config.
# Every run must end with status 101 and the same report as the project built by the package's
# own compiler, byte for byte; all of them must match the expected report, where only the
# column of a location is left out: g++ places a macro at its name, clang++ at its closing
# parenthesis.
#
#   compiler_mix_test.sh <flatland source dir> <flatland build dir> <scratch dir> <c++ compiler>
#                        <other c++ compiler>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/package_test_support.sh"
other_compiler="$5"
project="${source_dir}/tests/package/compiler_mix"

if ! command -v "${other_compiler}" >/dev/null; then
    echo "FAILED: no other compiler: ${other_compiler}" >&2
    exit 1
fi

echo "== the package built by ${other_compiler}"
other_prefix="${scratch}/other_prefix"
if ! {
    cmake -S "${source_dir}" --preset release -B "${scratch}/other_build" \
        -DCMAKE_CXX_COMPILER="${other_compiler}" &&
        cmake --build "${scratch}/other_build" --target flatland_checks flatland_harness \
            flatland_harness_main flatland_oom_abort flatland &&
        cmake --install "${scratch}/other_build" --prefix "${other_prefix}"
} >"${scratch}/other_build.log" 2>&1; then
    cat "${scratch}/other_build.log" >&2
    echo "FAILED: the package built by ${other_compiler}" >&2
    exit 1
fi

# Builds the project with <compiler> at <level> against the package in <prefix>, runs it and
# keeps its output in ${scratch}/<label>.out and .err. File names read relative to the project
# and to the package's include directory, so that every build reports the same paths.
build_and_run() {
    local label="$1" build_compiler="$2" level="$3" package="$4"
    local flags include_dir status=0
    flags=$(PKG_CONFIG_PATH="${package}/lib/pkgconfig" pkg-config --cflags --libs flatland-harness)
    include_dir=$(PKG_CONFIG_PATH="${package}/lib/pkgconfig" pkg-config --variable=includedir \
        flatland-harness)
    # shellcheck disable=SC2086 # pkg-config's flags are separate words
    if ! "${build_compiler}" -std=c++20 "${level}" -fmacro-prefix-map="${project}/=" \
        -fmacro-prefix-map="${include_dir}/=include/" "${project}/compiler_mix_tests.cpp" \
        ${flags} -o "${scratch}/${label}" 2>"${scratch}/${label}.log"; then
        fail "${label}: build failed: $(cat "${scratch}/${label}.log")"
        return 1
    fi
    # Nothing of the environment (CI variables, a terminal) may change the report.
    env -i "${scratch}/${label}" --test-threads 1 >"${scratch}/${label}.out" \
        2>"${scratch}/${label}.err" || status=$?
    [ "${status}" -eq 101 ] || fail "${label}: exit status ${status}, not 101"
    [ ! -s "${scratch}/${label}.err" ] ||
        fail "${label}: standard error not empty: $(cat "${scratch}/${label}.err")"
    sed -E 's/(\.(cpp|hpp):[0-9]+):[0-9]+/\1:C/g' "${scratch}/${label}.out" \
        >"${scratch}/${label}.masked"
    cmp -s "${project}/expected_output.txt" "${scratch}/${label}.masked" ||
        fail "${label}: the report differs from the expected one:" \
            "$(diff "${project}/expected_output.txt" "${scratch}/${label}.masked")"
}

# Compares two runs of the project built by the same compiler, columns included.
same_report() {
    local native="$1" mixed="$2"
    [ -f "${scratch}/${native}.out" ] && [ -f "${scratch}/${mixed}.out" ] || return 0
    cmp -s "${scratch}/${native}.out" "${scratch}/${mixed}.out" ||
        fail "${mixed}: the report differs from ${native}'s:" \
            "$(diff "${scratch}/${native}.out" "${scratch}/${mixed}.out")"
}

name=$(basename "${compiler}")
other_name=$(basename "${other_compiler}")

echo "== each compiler's project against its own package"
build_and_run "${name}-O2-on-${name}" "${compiler}" -O2 "${prefix}" || true
build_and_run "${other_name}-O2-on-${other_name}" "${other_compiler}" -O2 "${other_prefix}" || true

echo "== each compiler's project against the other's package, at -O0 and -O2"
for level in -O0 -O2; do
    label="${other_name}${level}-on-${name}"
    build_and_run "${label}" "${other_compiler}" "${level}" "${prefix}" || true
    same_report "${other_name}-O2-on-${other_name}" "${label}"
    label="${name}${level}-on-${other_name}"
    build_and_run "${label}" "${compiler}" "${level}" "${other_prefix}" || true
    same_report "${name}-O2-on-${name}" "${label}"
done

if [ "${failures}" -ne 0 ]; then
    echo "${failures} check(s) failed" >&2
    exit 1
fi
echo "every project ran as built by the package's own compiler"
