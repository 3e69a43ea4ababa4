#!/usr/bin/env bash
# Checks that the C++ sources follow the committed .clang-format.
#
# With a remote branch origin/main, only the tracked .cpp/.h files that differ
# (in the working tree) from the merge base with it are checked; without one,
# every tracked .cpp/.h file. Lists the files that are not formatted and exits
# with 1 when there are any, with 2 when clang-format or git is missing.
# CLANG_FORMAT names another clang-format binary.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
clang_format="${CLANG_FORMAT:-clang-format}"

if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check_format: $clang_format not found (scripts/bootstrap.sh installs it)" >&2
  exit 2
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check_format: not a git checkout" >&2
  exit 2
fi

files=()
if git rev-parse --verify --quiet refs/remotes/origin/main >/dev/null &&
   base="$(git merge-base HEAD refs/remotes/origin/main 2>/dev/null)"; then
  scope="changed since $(git rev-parse --short "$base")"
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
else
  scope="all tracked"
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

existing=()
for f in "${files[@]}"; do
  [ -f "$f" ] && existing+=("$f")
done
if [ ${#existing[@]} -eq 0 ]; then
  echo "Formatting OK (no C++ files, $scope)."
  exit 0
fi

# One run over every file: clang-format reports each file it would change and
# goes on with the next.
set +e
report="$("$clang_format" --dry-run --Werror "${existing[@]}" 2>&1 >/dev/null)"
status=$?
set -e
if [ $status -eq 0 ]; then
  echo "Formatting OK (${#existing[@]} files, $scope)."
  exit 0
fi

mapfile -t unformatted < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -eq 0 ]; then
  # Not a formatting difference: a broken .clang-format or an unreadable file.
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "Not formatted with .clang-format (${#unformatted[@]} of ${#existing[@]} files, $scope):"
printf '  %s\n' "${unformatted[@]}"
echo "Fix with: $clang_format -i <file>..."
exit 1
