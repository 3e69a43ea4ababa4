#!/usr/bin/env bash
# Fuzzes the readers of outside data (fuzz/README.md).
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-sanitize, shared with
# scripts/sanitize.sh), then runs each chosen target for SECONDS (default 60)
# in fork mode with one job per core. New inputs go to a local corpus outside
# the repository, ~/.cache/quellbrix-fuzz/<target> (QB_FUZZ_HOME moves it);
# the seeds in fuzz/corpus/<target> are read, never written. A crash or a
# failed check leaves its input in ~/.cache/quellbrix-fuzz/artifacts/<target>/
# and makes the script exit 1. At the end each target's line coverage of the
# reader files it drives is reported from its local corpus and seeds.
#
# QB_BUILD_DIR moves the build folder; QB_BUILD_LOCK names a file to hold
# with flock while building (for machines that share their cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
all_targets=(project_reader instance_lines image_import preference_load export_path)
target="${1:-all}"
seconds="${2:-60}"
if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $target "* ]]; then
  targets=("$target")
else
  echo "fuzz.sh: unknown target '$target' (one of: ${all_targets[*]}, all)" >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz.sh: SECONDS must be a positive whole number" >&2
  exit 2
fi

source "$root/scripts/sanitizer_env.sh"
home="${QB_FUZZ_HOME:-$HOME/.cache/quellbrix-fuzz}"
configure_sanitized_build
programs=()
for t in "${targets[@]}"; do programs+=("fuzz_$t" "fuzz_${t}_coverage"); done
locked cmake --build "$build" --target "${programs[@]}" -- -j "$jobs"

# Longest input tried: room for lines over the hand-off's 64 KiB limit and for
# images over the import's smallest size.
max_len() {
  case "$1" in
    instance_lines) echo 140000 ;;
    *) echo 65536 ;;
  esac
}

# Scratch files of the targets go to memory when it can hold them.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export QT_QPA_PLATFORM=offscreen

status=0
for t in "${targets[@]}"; do
  corpus="$home/$t"
  artifacts="$home/artifacts/$t"
  logs="$home/logs"
  mkdir -p "$corpus" "$artifacts" "$logs"
  log="$logs/$t.log"
  # The run uses its own copies of the programs and the library, so that a
  # rebuild meanwhile does not change (or truncate) what the fuzzer loads.
  bin="$home/bin/$t"
  rm -rf "$bin" && mkdir -p "$bin"
  cp "$build/libapp.so" "$build/fuzz_$t" "$build/fuzz_${t}_coverage" "$bin/"
  export LD_LIBRARY_PATH="$bin"
  echo "== $t: ${seconds}s on $jobs cores, corpus $corpus, log $log"
  set +e
  (cd "$home" && "$bin/fuzz_$t" -fork="$jobs" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
    -timeout=30 -rss_limit_mb=3072 -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$artifacts/" \
    -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$t") >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  if [ $rc -ne 0 ]; then
    echo "   FAILED (exit $rc): see $log and $artifacts"
    grep -E 'ERROR: |FUZZ CHECK FAILED|runtime error|Test unit written' "$log" | head -n 5 || true
    status=1
  fi

  # Line coverage of the reader files, from the local corpus and the seeds.
  profiles="$home/coverage/$t"
  rm -rf "$profiles" && mkdir -p "$profiles"
  if LLVM_PROFILE_FILE="$profiles/%p.profraw" "$bin/fuzz_${t}_coverage" "$corpus" "$root/fuzz/corpus/$t" \
    >"$profiles/replay.log" 2>&1; then
    llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
    llvm-cov report "$bin/fuzz_${t}_coverage" -instr-profile="$profiles/merged.profdata" \
      -ignore-filename-regex='(fuzz/|/usr/)' | sed 's/^/   /'
  else
    echo "   coverage replay failed: see $profiles/replay.log"
    status=1
  fi
done
exit $status
