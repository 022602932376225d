#!/usr/bin/env bash
# Runs the VST3 host check with HOME set to a fresh temporary folder, so the
# plug-in starts without settings and without an installed sound-engine module.
#   run-check.sh <halden_vst3_check> <path to Halden.vst3>
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 <halden_vst3_check> <path to Halden.vst3>" >&2
    exit 2
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/halden-vst3-check.XXXXXX")"
trap 'rm -rf "$home"' EXIT

HOME="$home" "$1" "$2"
status=$?

echo "INFO files the plug-in left in HOME:"
(cd "$home" && find . -type f | sort | sed 's/^/  /')

exit $status
