#!/usr/bin/env bash
# Builds and runs the export benchmark in ./build-bench: `Quellbrix --export`
# as a whole process next to rsvg-convert drawing an SVG of the same scene
# (installs librsvg2-bin when it is missing), with times, peak memory and
# file sizes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/bootstrap.sh" librsvg2-bin

build="${QB_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BUILD_BENCH=ON -DQB_BUILD_TESTS=OFF >/dev/null
jobs="${QB_BENCH_JOBS:-1}"
cmake --build "$build" -j "$jobs" --target bench_export

"$build/bench_export" "$@"
