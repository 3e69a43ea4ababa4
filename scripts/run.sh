#!/usr/bin/env bash
# Builds Quellbrix and starts it, passing every argument through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >&2
exec "${QB_BUILD_DIR:-$root/build}/Quellbrix" "$@"
