#!/usr/bin/env bash
# Runs the VST3 host check with HOME set to a fresh temporary folder, so the
# plug-in starts without settings, and without a sound-engine module unless
# a module file is given, which is then installed there. Arguments starting
# with "--" are passed on to the check.
#   run-check.sh <halden_vst3_check> <path to Halden.vst3> [module file] [--check-option...]
set -u

usage="usage: $0 <halden_vst3_check> <path to Halden.vst3> [module file] [--check-option...]"
if [ $# -lt 2 ]; then
    echo "$usage" >&2
    exit 2
fi

check="$1"
bundle="$2"
shift 2
module=""
options=()

for argument in "$@"; do
    case "$argument" in
        --*) options+=("$argument") ;;
        *)
            if [ -n "$module" ]; then
                echo "$usage" >&2
                exit 2
            fi
            module="$argument"
            ;;
    esac
done

home="$(mktemp -d "${TMPDIR:-/tmp}/halden-vst3-check.XXXXXX")"
trap 'rm -rf "$home"' EXIT

if [ -n "$module" ]; then
    mkdir -p "$home/.config/Velmora/Halden/Plugin"
    cp "$module" "$home/.config/Velmora/Halden/Plugin/plugindatafile"
    options+=(--with-engine)
fi

# With the engine the check clicks the panel's keyboard with real pointer
# events: it gets an X server of its own, so the tests that run beside it
# neither take its clicks nor get them.
run=("$check")
if [ -n "$module" ] && command -v xvfb-run > /dev/null; then
    run=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$check")
fi

HOME="$home" "${run[@]}" "$bundle" "${options[@]}"
status=$?

echo "INFO files the plug-in left in HOME:"
(cd "$home" && find . -type f | sort | sed 's/^/  /')

exit $status
