#!/bin/sh
# The ctest fixture InstallOnce: `cmake --install` of this build into a fresh
# PREFIX, once per ctest run, for the Installed tests (test_install.cpp,
# through SELKO_INSTALL_PREFIX).
# Usage: install-once.sh CMAKE BUILD PREFIX
set -eu
cmake="$1"
build="$2"
prefix="$3"
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
