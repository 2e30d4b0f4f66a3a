#!/usr/bin/env bash
# Rebuilds the bundled station files from the NOAA CO-OPS data in
# tests/data/noaa with build/selko: one <station id>.TID per station made by
# `selko import-noaa` (heights in metres above mean lower low water), the
# station list STALIST.T&C, and DEFAULT.TID holding Boston, stored through the
# program's own menu G.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
selko="$root/${SELKO_BUILD_DIR:-build}/selko"
data="$root/tests/data/noaa"
cd "$here"

rm -f ./*.TID 'STALIST.T&C'
# Boston, Eastport, Galveston, Pensacola, Key West, San Francisco, Seattle, Honolulu
for id in 8443970 8410140 8771450 8729840 8724580 9414290 9447130 1612340; do
  "$selko" import-noaa "$data/$id"
done

# Keys: title and notice, the "NO DEFAULT STATION SELECTED" screen, menu G,
# Q to leave the station list, the file name. The program ends when the keys
# run out.
# The printed output, which opens on the printer at start-up, goes nowhere.
printf '   G\rQ8443970.TID\r' | SELKO_PRINTER=/dev/null "$selko" --headless >/dev/null
test -f DEFAULT.TID
echo "DEFAULT.TID: Boston"
