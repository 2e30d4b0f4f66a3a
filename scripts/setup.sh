#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds
# SELKO into build/.
#   scripts/setup.sh [--program] [CMAKE ARGUMENTS...]
# Without --program: everything, build/selko, build/selko-tests,
# build/selko-bench and the station catalogue build/stations/, with every
# tool the tests, the package, the fuzz targets and the format check use.
# With --program: only the program, its picture program and the catalogue,
# and only the packages they need: the quickest way to the first screen. A
# later run without --program adds the rest.
# The other arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=0
if [ "${1:-}" = "--program" ]; then
  program_only=1
  shift
fi

packages=(cmake g++ make libncurses-dev nlohmann-json3-dev
          libcairo2-dev libpng-dev libfontconfig-dev fonts-dejavu-core libhowardhinnant-date-dev libabsl-dev tzdata pkg-config
          xtide-data libtcd-dev libcpp-httplib-dev libcli11-dev)
if [ "$program_only" -eq 0 ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libical-dev tmux dpkg-dev man-db libpugixml-dev poppler-utils
             clang libclang-rt-14-dev clang-format chromium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# node and npm (the Neaps tide database's reader): Debian's packages unless
# the machine has them already, perhaps from another source whose nodejs
# includes npm and conflicts with Debian's.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" </dev/null
fi

builddir="${SELKO_BUILD_DIR:-build}"

# The Neaps tide database, from the npm registry at the version that
# neaps/package-lock.json pins: the catalogue's stations (selko import-neaps
# reads it from $builddir/neaps). Installed again only when the pin changes.
neaps="$builddir/neaps"
if [ ! -f "$neaps/node_modules/@neaps/tide-database/package.json" ] ||
   ! cmp -s neaps/package-lock.json "$neaps/package-lock.json"; then
  mkdir -p "$neaps"
  cp neaps/package.json neaps/package-lock.json "$neaps/"
  (cd "$neaps" && npm ci --omit=dev --no-audit --no-fund --loglevel=error </dev/null)
fi
# The browser test's driver (tests/browser/package-lock.json pins it):
# playwright-core drives Debian's chromium and never downloads a browser.
browser="$builddir/browser"
if [ "$program_only" -eq 0 ] && { [ ! -f "$browser/node_modules/playwright-core/package.json" ] ||
   ! cmp -s tests/browser/package-lock.json "$browser/package-lock.json"; }; then
  mkdir -p "$browser"
  cp tests/browser/package.json tests/browser/package-lock.json "$browser/"
  (cd "$browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --omit=dev --no-audit --no-fund --loglevel=error </dev/null)
fi
if [ "$program_only" -eq 1 ]; then
  # A new build folder leaves the tests and benchmarks out (their packages
  # may be missing); one that has them keeps them, unbuilt this time.
  options=()
  [ -f "$builddir/CMakeCache.txt" ] || options=(-DSELKO_BUILD_TESTS=OFF -DSELKO_BUILD_BENCH=OFF)
  cmake -S . -B "$builddir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "$@" >/dev/null
  cmake --build "$builddir" -j"$(nproc)" --target selko selko-graph selko_catalogue
else
  cmake -S . -B "$builddir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELKO_BUILD_TESTS=ON -DSELKO_BUILD_BENCH=ON "$@" \
    >/dev/null
  cmake --build "$builddir" -j"$(nproc)"
fi
