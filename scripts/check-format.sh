#!/usr/bin/env bash
# Checks that every C++ file git tracks is laid out as .clang-format says.
# Lists the files clang-format would change, with the first lines of the
# change, and exits 1 when there is any; fix them with
#   clang-format -i FILE...
# Files or folders given as arguments are checked instead of the whole tree.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(cpp|h)$' || true)
bad=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "check-format: $f is not formatted:"
    clang-format --style=file "$f" | diff -u "$f" - | sed -n '3,12p' || true
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
