#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a configuration of their own, runs their
# CTest checks (seeds, replay of the seeds and kept regression inputs, 10
# seconds of fuzzing each), then fuzzes each target for the given time, all
# targets at once.
#   tools/run-fuzz.sh [seconds per target, default 600; 0: the CTest checks only]
#                     [build folder, default build-fuzz] [target...]
# Targets: module_file, state, state_engine, svg, image, bmp, gif_frames,
# plugin_properties, skin, settings, pe_image, preset_file, collection_zip
# (all when none is named).
# Each target keeps the inputs it found interesting in
# <build>/fuzz/corpus/<target>/ and writes an input that crashed it to
# <build>/fuzz/artifacts/<target>-crash-*; the exit code is then nonzero.
# Mend the product, copy the input to tests/fuzz/regressions/<corpus>/
# (the target's name; state for both state targets) and run again.
# HALDEN_FUZZ_OPTIONS adds libFuzzer options to the long runs (e.g.
# "-max_len=1048576" to let inputs grow past the largest seed, which finds
# inputs that are slow rather than crashing).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
build="${2:-$here/build-fuzz}"
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(module_file state state_engine svg image bmp gif_frames plugin_properties skin settings pe_image preset_file collection_zip)

"$here/tools/setup-debian.sh" clang-14 libclang-rt-14-dev llvm-14

CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DHALDEN_BUILD_TESTS=OFF -DHALDEN_BUILD_FUZZ=ON
cmake --build "$build" --target halden_fuzz

if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The targets need no X server. JUCE connects to the default display when
# DISPLAY is empty, and a server that another program starts and stops there
# would end a run (XIO error): point it at a display nobody serves.
export DISPLAY=:65535

(cd "$build" && ctest --output-on-failure -L fuzz)

if [ "$seconds" -le 0 ]; then
    exit 0
fi

corpus_of() { case "$1" in state*) echo state ;; *) echo "$1" ;; esac; }
# Options of a target's long run: the settings corpus holds a 1.4 MB seed,
# which would otherwise let every input grow that large.
options_of() { case "$1" in settings) echo "-max_len=65536" ;; esac; }

logs="$build/fuzz/logs"
mkdir -p "$logs" "$build/fuzz/artifacts"
pids=()

for target in "${targets[@]}"; do
    corpus="$(corpus_of "$target")"
    inputs=("$build/fuzz/seeds/$corpus")
    [ -d "$here/tests/fuzz/regressions/$corpus" ] && inputs+=("$here/tests/fuzz/regressions/$corpus")
    mkdir -p "$build/fuzz/corpus/$target"
    echo "Fuzzing $target for $seconds s (log: $logs/$target.log)"
    # shellcheck disable=SC2086 # the options are words
    "$build/tests/fuzz/halden_fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        $(options_of "$target") ${HALDEN_FUZZ_OPTIONS:-} -artifact_prefix="$build/fuzz/artifacts/$target-" \
        "$build/fuzz/corpus/$target" "${inputs[@]}" > "$logs/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then result="no crash"; else result="FAILED (see the log)"; status=1; fi
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$target.log" | grep -o '[0-9]*$' || true)"
    cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$logs/$target.log" | tail -1 || true)"
    units="$(find "$build/fuzz/corpus/$target" -type f | wc -l)"
    echo "$target: $result; ${runs:-?} executions; $cov; $units inputs in its corpus"
done

exit $status
