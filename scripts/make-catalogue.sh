#!/usr/bin/env bash
# Makes the read-only station catalogue OUT (build/stations) with SELKO: every
# station of the Neaps tide database that `selko import-neaps` can convert
# (NOAA, TICON-4, the Canadian Hydrographic Service, Kartverket), with the
# bundled NOAA stations, their STALIST.T&C lines and DEFAULT.TID (Boston)
# copied in first, so that they win over their twins. Without the Neaps
# package (scripts/setup.sh installs it from the npm registry) the older
# harmonics database of Debian's xtide-data serves instead. The build runs
# this only while OUT has no STALIST.T&C: a folder that exists is never
# touched again (it may hold the user's own stations); delete it to make it
# anew. The importer's report goes to OUT.log.
# Usage: make-catalogue.sh SELKO OUT [NEAPS_PACKAGE]
set -euo pipefail
selko="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$2"
neaps="${3:-}"
here="$(cd "$(dirname "$0")/.." && pwd)"
tcd=/usr/share/xtide/harmonics-dwf-20191229-free.tcd
[ -e "$out/STALIST.T&C" ] && exit 0
work="$out.tmp.$$"
rm -rf "$work"
mkdir -p "$work"
cp "$here"/stations/*.TID "$here/stations/STALIST.T&C" "$work/"
if [ -n "$neaps" ] && [ -f "$neaps/package.json" ]; then
  import=(import-neaps "$(cd "$neaps" && pwd)")
elif [ -f "$tcd" ]; then
  echo "make-catalogue: no Neaps tide database at ${neaps:-(none given)}: the stations of $tcd instead" >&2
  import=(import-tcd "$tcd")
else
  import=()
  echo "make-catalogue: neither the Neaps tide database nor $tcd (package xtide-data): only the bundled stations" >&2
fi
if [ ${#import[@]} -gt 0 ] && ! (cd "$work" && "$selko" "${import[@]}") > "$out.log"; then
  rm -rf "$work"
  echo "make-catalogue: ${import[0]} failed (see $out.log)" >&2
  exit 1
fi
rm -rf "$out"
mv "$work" "$out"
echo "make-catalogue: $out holds $(grep -c '' "$out/STALIST.T&C") stations"
