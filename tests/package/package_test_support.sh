# Shared by the package tests: their arguments, a scratch prefix holding an install of this build,
# a failure count, and building a scratch project. Sourced, after `set -euo pipefail`, with the
# script's own arguments:
#
#   <flatland source dir> <flatland build dir> <scratch dir> <c++ compiler>

source_dir="$1"
build_dir="$2"
scratch="$3"
compiler="$4"

rm -rf "${scratch}"
mkdir -p "${scratch}"
prefix="${scratch}/prefix"
cmake --install "${build_dir}" --prefix "${prefix}" >/dev/null

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Scratch projects use Ninja unless a check asks for another generator.
export CMAKE_GENERATOR=Ninja

# Configures the project in <source dir> into ${scratch}/<label> with the remaining arguments and
# builds it; a failure is counted and its log shown.
configure_and_build() {
    local label="$1" source="$2"
    shift 2
    cmake -S "${source}" -B "${scratch}/${label}" -DCMAKE_CXX_COMPILER="${compiler}" "$@" \
        >"${scratch}/${label}.log" 2>&1 &&
        cmake --build "${scratch}/${label}" >>"${scratch}/${label}.log" 2>&1 || {
        fail "${label}: build failed"
        cat "${scratch}/${label}.log" >&2
        return 1
    }
}
