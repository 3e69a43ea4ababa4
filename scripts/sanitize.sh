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
source "$root/scripts/sanitizer_env.sh"
configure_sanitized_build
locked cmake --build "$build" -- -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 1200 "$@"
