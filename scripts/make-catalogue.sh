#!/usr/bin/env bash
# Makes the read-only station catalogue OUT (build/stations) with SELKO: every
# station of the free harmonics database (Debian's xtide-data) converted by
# `selko import-tcd`, with the bundled NOAA stations, their STALIST.T&C lines
# and DEFAULT.TID (Boston) copied in first, so that they win over their older
# twins. The build runs this only while OUT has no STALIST.T&C: a folder that
# exists is never touched again (it may hold the user's own stations); delete
# it to make it anew. The importer's report goes to OUT.log.
# Usage: make-catalogue.sh SELKO OUT
set -euo pipefail
selko="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
tcd=/usr/share/xtide/harmonics-dwf-20191229-free.tcd
[ -e "$out/STALIST.T&C" ] && exit 0
work="$out.tmp.$$"
rm -rf "$work"
mkdir -p "$work"
cp "$here"/stations/*.TID "$here/stations/STALIST.T&C" "$work/"
if [ -f "$tcd" ]; then
  if ! (cd "$work" && "$selko" import-tcd "$tcd") > "$out.log"; then
    rm -rf "$work"
    echo "make-catalogue: import-tcd failed (see $out.log)" >&2
    exit 1
  fi
else
  echo "make-catalogue: $tcd missing (package xtide-data): only the bundled stations" >&2
fi
rm -rf "$out"
mv "$work" "$out"
echo "make-catalogue: $out holds $(grep -c '' "$out/STALIST.T&C") stations"
