#!/usr/bin/env bash
# Builds everything (product library, plug-in, standalone program, demo
# engine, test programs, VST3 host check) under sanitizers, each set in a
# build folder of its own, and runs every CTest test there:
#   address  AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer
#            (undefined behaviour ends the program like a memory error)
#   thread   ThreadSanitizer
# The tests run with the options and suppressions of tools/sanitizers/ (set
# by the build as CTest properties); a sanitizer's report fails the test.
#   tools/run-sanitizer-checks.sh [-j jobs] [address|thread|both] [build folder prefix] [-- ctest options]
# The folders are <prefix>-asan and <prefix>-tsan (default prefix, also for an
# empty one: build).
# jobs: parallel compile jobs and parallel tests (default: the number of cores).
# Options after "--" go to ctest, e.g. "-- -R Preset" runs only those tests.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
usage="usage: $0 [-j jobs] [address|thread|both] [build folder prefix] [-- ctest options]"

jobs="$(nproc)"
if [ "${1:-}" = "-j" ]; then
    jobs="${2:-}"
    shift 2 || { echo "$usage" >&2; exit 2; }
fi
case "$jobs" in
    ''|*[!0-9]*|0) echo "$usage" >&2; exit 2 ;;
esac

which=both
prefix="$here/build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    which="$1"
    shift
fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    # An empty prefix means the default one, not folders named "-asan".
    [ -z "$1" ] || prefix="$1"
    shift
fi
ctest_options=()
if [ $# -gt 0 ]; then
    [ "$1" = "--" ] || { echo "$usage" >&2; exit 2; }
    shift
    ctest_options=("$@")
fi

case "$which" in
    address|thread|both) ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

"$here/tools/setup-debian.sh"
status=0
summary=()

for sanitizer in address thread; do
    if [ "$which" != both ] && [ "$which" != "$sanitizer" ]; then
        continue
    fi

    case "$sanitizer" in
        address) build="$prefix-asan" ;;
        thread) build="$prefix-tsan" ;;
    esac

    start=$SECONDS
    echo "== $sanitizer: $build"

    if cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DHALDEN_SANITIZE="$sanitizer" -DHALDEN_BUILD_TESTS=ON \
       && cmake --build "$build" --parallel "$jobs"; then
        built=$SECONDS
        (cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
             ctest --output-on-failure -j "$jobs" "${ctest_options[@]}")
        result=$?
        line="$sanitizer: build $((built - start)) s, tests $((SECONDS - built)) s, result $result"
    else
        result=1
        line="$sanitizer: the build failed after $((SECONDS - start)) s"
    fi

    echo "== $line"
    summary+=("$line")
    [ $result -eq 0 ] || status=1
done

printf '== %s\n' "${summary[@]}"
exit $status
