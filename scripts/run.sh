#!/usr/bin/env bash
# Installs what is missing, builds flatland-tests (release with debug information) and runs it
# with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target flatland-tests >/dev/null
# app/ defines the executable, so CMake builds it in that directory of the build tree.
exec build/default/app/flatland-tests "$@"
