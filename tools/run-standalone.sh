#!/usr/bin/env bash
# Builds the standalone program and starts it.
#   tools/run-standalone.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/tools/setup-debian.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_BUILD_TESTS=OFF
cmake --build "$build" --target Halden_Standalone

exec "$build/plugin/Halden_artefacts/RelWithDebInfo/Standalone/Halden"
