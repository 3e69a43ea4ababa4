#!/usr/bin/env bash
# Builds the whole project (library, program, tests, corpus replays and fuzz
# targets) with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize, then runs every test with CTest. Any sanitizer report fails
# the test that caused it. Arguments go to ctest (e.g. -R qbr, -L fuzz).
#
# QB_BUILD_DIR moves the build folder; QB_BUILD_LOCK names a file to hold
# with flock while building (for machines that share their cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/bootstrap.sh" clang llvm
build="${QB_BUILD_DIR:-$root/build-sanitize}"
jobs="$(nproc 2>/dev/null || echo 2)"
source "$root/scripts/sanitizer_env.sh"

locked() {
  if [ -n "${QB_BUILD_LOCK:-}" ]; then flock "$QB_BUILD_LOCK" "$@"; else "$@"; fi
}

# The same configuration as scripts/fuzz.sh, so one build serves both.
# Configuring rewrites the build files: never while another build of this
# folder runs.
CC=clang CXX=clang++ locked cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQB_SANITIZE=address,undefined -DQB_BUILD_FUZZ=ON -DQB_BUILD_TESTS=ON >/dev/null
locked cmake --build "$build" -- -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 1200 "$@"
