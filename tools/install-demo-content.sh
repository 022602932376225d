#!/usr/bin/env bash
# Installs what the build made for the demo engine into a user's product
# folder, leaving alone whatever is there already:
#   - the module file, as Plugin/plugindatafile, when no module is installed;
#   - each factory preset collection, as "Factory Presets/<collection>", when
#     no collection of that name is there.
#   tools/install-demo-content.sh <build folder> <config folder>
# The config folder is where JUCE keeps user application data ($HOME/.config
# on Linux). Each item is copied under a hidden temporary name in its final
# folder and then renamed into place, so a copy that fails or is stopped
# never shows under the final name (the preset scanner skips hidden names).
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <build folder> <config folder>" >&2
    exit 2
fi

build="$1"
product="$2/Velmora/Halden"
module="$product/Plugin/plugindatafile"
factory="$product/Factory Presets"

temporary=""
cleanup() {
    if [ -n "$temporary" ]; then
        rm -rf -- "$temporary"
    fi
}
trap cleanup EXIT

if [ ! -e "$module" ]; then
    mkdir -p -- "$(dirname -- "$module")"
    temporary="$(mktemp -- "$(dirname -- "$module")/.plugindatafile.XXXXXX")"
    cp -- "$build/demo-engine.module" "$temporary"
    chmod 0644 -- "$temporary"
    mv -T -- "$temporary" "$module"
    temporary=""
    echo "Installed the demo engine as $module"
fi

for collection in "$build/factory-presets"/*/; do
    [ -d "$collection" ] || continue
    name="$(basename -- "$collection")"
    target="$factory/$name"

    if [ -e "$target" ]; then
        continue
    fi

    mkdir -p -- "$factory"
    temporary="$(mktemp -d -- "$factory/.$name.XXXXXX")"
    cp -R -- "$collection." "$temporary"
    chmod 0755 -- "$temporary"
    # Renaming a folder onto a name that does not exist is atomic; when
    # another install got there first, this one fails and its copy goes.
    mv -T -- "$temporary" "$target"
    temporary=""
    echo "Installed the factory presets \"$name\" in $factory"
done
