#!/usr/bin/env bash
# Installs what is missing, builds flatland-tests (release with debug information) and runs it
# with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target flatland-tests >/dev/null
exec build/default/runner/flatland-tests "$@"
