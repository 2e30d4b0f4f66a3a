#!/bin/sh
# The ctest fixture TcdImportOnce: the current build's `selko import-tcd`,
# run once per ctest run into OUT/stations, with its output (import.out) and
# exit status (import.status) beside the folder. The TcdImport tests
# (test_importtcd.cpp) read it through SELKO_TCD_IMPORT=OUT and judge the
# status themselves, so this script fails only when it cannot run at all.
# Usage: tcd-import.sh SELKO OUT
set -eu
selko="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/stations"
status=0
(cd "$out/stations" && "$selko" import-tcd) >"$out/import.out" 2>/dev/null || status=$?
echo "$status" >"$out/import.status"
