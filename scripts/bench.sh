#!/usr/bin/env bash
# Builds and runs the export encoder benchmarks in ./build-bench, next to
# libvips as the reference (installs libvips-tools when it is missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# libvips-tools is the reference for the encoder benchmark.
bash "$root/scripts/bootstrap.sh" libvips-tools

build="${QB_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BUILD_BENCH=ON -DQB_BUILD_TESTS=OFF >/dev/null
jobs="${QB_BENCH_JOBS:-1}"
cmake --build "$build" -j "$jobs" --target bench_export_encoder bench_export_memory

export QT_QPA_PLATFORM=offscreen
# Time and size, ours against `vips resize` with default save settings.
"$build/bench_export_encoder" "$@"
# Peak memory of the largest export, in a process of its own.
"$build/bench_export_memory"
