#!/usr/bin/env bash
# Builds the deliverables and the test suite, then runs every test under a
# virtual X display.
#   tools/run-tests.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/tools/setup-debian.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_BUILD_TESTS=ON
cmake --build "$build"

# -noreset: the test programs come and go in parallel, and a server that
# resets whenever its last client leaves can drop the window-manager atoms a
# starting test has just made (JUCE then names atom 0 and the test dies of a
# BadAtom error).
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --timeout 600 -j "$(nproc)"
