# Shared by the package tests: their arguments, a scratch prefix holding an install of this build,
# and a failure count. Sourced, after `set -euo pipefail`, with the script's own arguments:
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
