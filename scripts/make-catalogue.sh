#!/usr/bin/env bash
# Makes the read-only station catalogue in OUT (build/stations) with SELKO:
# the bundled NOAA stations, their STALIST.T&C and DEFAULT.TID (Boston).
# Usage: make-catalogue.sh SELKO OUT
set -euo pipefail
selko="$1"
out="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$out.new"
rm -rf "$tmp"
mkdir -p "$tmp"
cp "$here"/stations/*.TID "$here/stations/STALIST.T&C" "$tmp/"
test -x "$selko"
rm -rf "$out"
mv "$tmp" "$out"
