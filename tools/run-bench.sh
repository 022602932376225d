#!/usr/bin/env bash
# Builds the benchmark program in its own optimised build folder and runs it.
# The summary's last lines are the ratios: the processor's audio block over
# the demo engine's process call, the output stage's block pass over its
# filtering at every write, the panel's paint at display scale 2 over
# scale 1, and 50 ms of value updates to the panel over its repaint alone.
# Then the standalone program's message thread with the panel on the screen
# of a private X server, idle and while notes play: its share of a core and
# the panel's frames per second (halden_standalone_bench). Then the VST3's
# first and warm instance and its editor against a bare JUCE synth plug-in
# (halden_instantiate_bench). Last the preset
# scanner against a plain POSIX walk, warm and cold (cold needs root), and the
# longest message-thread slice it causes (halden_preset_scan_bench), and the
# preset list rebuilt for one typed search character against the full
# rebuild (halden_preset_list_bench).
#   tools/run-bench.sh [build folder] [-- halden_bench options...]
# A shorter run of one group: tools/run-bench.sh -- --benchmark_repetitions=5 --benchmark_filter=panel
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-bench"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build="$1"
    shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then
    shift
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHALDEN_BUILD_BENCH=ON -DHALDEN_BUILD_TESTS=OFF
cmake --build "$build" --target halden_bench halden_standalone_bench halden_instantiate_bench halden_preset_scan_bench halden_preset_list_bench

run=("$build/bench/halden_bench" "$@")

# One core, so the scheduler does not move the measurement between caches.
if command -v taskset > /dev/null; then
    cpu="$(( $(nproc) - 1 ))"
    run=(taskset -c "$cpu" "${run[@]}")
fi

# JUCE's GUI start-up wants a display; a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    run=(xvfb-run -a "${run[@]}")
fi

"${run[@]}"

# The standalone program with its panel on a private X server (the program
# starts its own): its message thread's share of a core and the panel's
# frames per second, idle and while the engine plays.
"$build/bench/halden_standalone_bench"

# Instantiate and editor times of the VST3 against a bare JUCE synth plug-in,
# each measured in fresh host processes (on a virtual display when there is
# none).
# A JUCE console app: its binary lies in its artefacts folder.
inst=("$build/bench/halden_instantiate_bench_artefacts/Release/halden_instantiate_bench")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    inst=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "${inst[@]}")
fi
"${inst[@]}"

# The preset scanner against a plain POSIX walk over the same files, and the
# longest message-thread slice the scanner causes.
scan=("$build/bench/halden_preset_scan_bench")
if command -v taskset > /dev/null; then
    scan=(taskset -c "$cpu" "${scan[@]}")
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    scan=(xvfb-run -a "${scan[@]}")
fi
"${scan[@]}"

# The preset lists rebuilt for one typed search character, against the full
# rebuild without a search.
lists=("$build/bench/halden_preset_list_bench")
if command -v taskset > /dev/null; then
    lists=(taskset -c "$cpu" "${lists[@]}")
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    lists=(xvfb-run -a "${lists[@]}")
fi
"${lists[@]}"
