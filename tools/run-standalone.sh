#!/usr/bin/env bash
# Builds the standalone program and the demo engine's module file, installs
# that module file when no module is installed yet, and starts the program.
#   tools/run-standalone.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/tools/setup-debian.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target Halden_Standalone halden_demo_module

config="$HOME/.config" # where JUCE keeps user application data on Linux
module="$config/Velmora/Halden/Plugin/plugindatafile"
if [ ! -f "$module" ]; then
    mkdir -p "$(dirname "$module")"
    cp "$build/demo-engine.module" "$module.tmp"
    mv "$module.tmp" "$module"
    echo "Installed the demo engine as $module"
fi

exec "$build/plugin/Halden_artefacts/RelWithDebInfo/Standalone/Halden"
