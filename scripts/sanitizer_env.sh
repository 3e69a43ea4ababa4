# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: their one build folder
# and how the sanitizer runtimes report. Every finding ends the process with a non-zero exit;
# suppressions cover only third-party code (see the files named here).
root="${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"

# One clang ASan+UBSan build serves both scripts. QB_BUILD_DIR moves it;
# QB_BUILD_LOCK names a file to hold with flock while building.
build="${QB_BUILD_DIR:-$root/build-sanitize}"
jobs="$(nproc 2>/dev/null || echo 2)"

locked() {
  if [ -n "${QB_BUILD_LOCK:-}" ]; then flock "$QB_BUILD_LOCK" "$@"; else "$@"; fi
}

# Installs clang when missing and configures the build folder. Configuring
# rewrites the build files: never while another build of this folder runs.
configure_sanitized_build() {
  bash "$root/scripts/bootstrap.sh" clang llvm
  CC=clang CXX=clang++ locked cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQB_SANITIZE=address,undefined -DQB_BUILD_FUZZ=ON -DQB_BUILD_TESTS=ON >/dev/null
}
