#!/usr/bin/env bash
# Measures start-up to the splash's first frame against a minimal Qt Widgets
# window, both in the same run. Offscreen by default; "--xvfb" runs both on a
# virtual X display with a window manager. Fails when the ratio exceeds 1.5.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QB_BUILD_DIR:-$root/build}"
bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DQB_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_startup

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ "${1:-}" = "--xvfb" ]; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  pids+=($!)
  read -r display <&3
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

out="$("$build/bench_startup" --benchmark_format=console)"
echo "$out"
ratio="$(echo "$out" | grep -o 'ratio=[0-9.]*' | cut -d= -f2)"
awk -v r="$ratio" 'BEGIN { if (r > 1.5) { print "start-up ratio " r " exceeds 1.5"; exit 1 } }'
