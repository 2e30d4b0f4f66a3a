#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds
# SELKO into build/ (build/selko, build/selko-tests, build/selko-bench).
# Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev nlohmann-json3-dev
          tmux dpkg-dev man-db clang libclang-rt-14-dev
          libcairo2-dev libpng-dev libfontconfig-dev fonts-dejavu-core libhowardhinnant-date-dev libabsl-dev tzdata pkg-config
          libical-dev xtide-data libtcd-dev clang-format)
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
