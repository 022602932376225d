#!/usr/bin/env bash
# Builds the standalone program, the demo engine's module file and its
# factory presets, installs the module file when no module is installed yet
# and the factory presets when their collection is not there yet
# (tools/install-demo-content.sh), and starts the program.
#   tools/run-standalone.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/tools/setup-debian.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target Halden_Standalone halden_demo_module halden_factory_presets

# Where JUCE keeps user application data on Linux.
"$here/tools/install-demo-content.sh" "$build" "$HOME/.config"

exec "$build/plugin/Halden_artefacts/RelWithDebInfo/Standalone/Halden"
