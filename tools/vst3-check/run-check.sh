#!/usr/bin/env bash
# Runs the VST3 host check with HOME set to a fresh temporary folder, so the
# plug-in starts without settings, and without a sound-engine module unless
# a module file is given, which is then installed there.
#   run-check.sh <halden_vst3_check> <path to Halden.vst3> [module file]
set -u

if [ $# -ne 2 ] && [ $# -ne 3 ]; then
    echo "usage: $0 <halden_vst3_check> <path to Halden.vst3> [module file]" >&2
    exit 2
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/halden-vst3-check.XXXXXX")"
trap 'rm -rf "$home"' EXIT

options=()
if [ $# -eq 3 ]; then
    mkdir -p "$home/.config/Velmora/Halden/Plugin"
    cp "$3" "$home/.config/Velmora/Halden/Plugin/plugindatafile"
    options+=(--with-engine)
fi

HOME="$home" "$1" "$2" "${options[@]}"
status=$?

echo "INFO files the plug-in left in HOME:"
(cd "$home" && find . -type f | sort | sed 's/^/  /')

exit $status
