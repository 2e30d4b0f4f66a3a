#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds
# SELKO into build/ (build/selko, build/selko-tests, build/selko-bench).
# Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev nlohmann-json3-dev
          xtide-data libtcd-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" </dev/null
fi

builddir="${SELKO_BUILD_DIR:-build}"
cmake -S . -B "$builddir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$builddir" -j"$(nproc)"

# build/stations: every station of the free harmonics database (xtide-data)
# converted by `selko import-tcd`, with the bundled NOAA stations and
# DEFAULT.TID copied in first, so that they win over their older twins. Made
# once; a folder that exists is never touched again (it may hold the user's
# own stations): delete it to make it anew.
stations="$builddir/stations"
tcd=/usr/share/xtide/harmonics-dwf-20191229-free.tcd
if [ ! -e "$stations" ] && [ -f "$tcd" ]; then
  selko="$(cd "$builddir" && pwd)/selko"
  work="$stations.tmp.$$"
  rm -rf "$work"
  mkdir -p "$work"
  cp stations/*.TID "stations/STALIST.T&C" "$work/"
  if (cd "$work" && "$selko" import-tcd > IMPORT.LOG); then
    mv "$work" "$stations"
    echo "setup: $stations holds $(grep -c '' "$stations/STALIST.T&C") stations (see $stations/IMPORT.LOG)"
  else
    rm -rf "$work"
    echo "setup: import-tcd failed; $stations not made" >&2
    exit 1
  fi
elif [ -d "$stations" ] && [ "$tcd" -nt "$stations/STALIST.T&C" ]; then
  echo "setup: the harmonics database is newer than $stations; delete that folder to convert it again"
fi
