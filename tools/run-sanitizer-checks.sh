#!/usr/bin/env bash
# Builds the VST3 host check (tools/vst3-check) and the plug-in it loads under
# ThreadSanitizer and AddressSanitizer, each in a build folder of its own,
# and runs the check's CTest tests there. ThreadSanitizer reads
# tools/vst3-check/tsan.supp; a sanitizer report fails the test.
#   tools/run-sanitizer-checks.sh [thread|address|both] [build folder prefix]
# The folders are <prefix>-tsan and <prefix>-asan (default prefix: build).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
which="${1:-both}"
prefix="${2:-$here/build}"

case "$which" in
    thread|address|both) ;;
    *) echo "usage: $0 [thread|address|both] [build folder prefix]" >&2; exit 2 ;;
esac

"$here/tools/setup-debian.sh"
status=0

for sanitizer in thread address; do
    if [ "$which" != both ] && [ "$which" != "$sanitizer" ]; then
        continue
    fi

    case "$sanitizer" in
        thread) build="$prefix-tsan" ;;
        address) build="$prefix-asan" ;;
    esac

    start=$SECONDS
    echo "== $sanitizer sanitizer: $build"

    if cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DHALDEN_SANITIZE="$sanitizer" -DHALDEN_BUILD_TESTS=ON \
       && cmake --build "$build" --target halden_vst3_check; then
        built=$SECONDS
        (cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24" \
             ctest -R '^Vst3HostCheck' --output-on-failure --timeout 1800 -j "$(nproc)")
        result=$?
        echo "== $sanitizer sanitizer: build $((built - start)) s, check $((SECONDS - built)) s, result $result"
    else
        result=1
        echo "== $sanitizer sanitizer: the build failed"
    fi

    [ $result -eq 0 ] || status=1
done

exit $status
