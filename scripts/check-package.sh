#!/usr/bin/env bash
# Builds the Debian package from build/ with CPack and checks that it holds
# exactly the program, its picture and web service programs, the web
# service's systemd unit, its manual page, the Neaps
# database's exporter and the station catalogue; checks the
# manual page with man's warnings on.
set -euo pipefail
cd "$(dirname "$0")/.."
builddir="${SELKO_BUILD_DIR:-build}"

warnings="$(man --warnings -l install/selko.1 2>&1 >/dev/null || true)"
if [ -n "$warnings" ]; then
  echo "check-package: man page warnings:"; echo "$warnings"; exit 1
fi

(cd "$builddir" && rm -f selko_*.deb && cpack -G DEB >/dev/null 2>&1)
deb="$(ls "$builddir"/selko_*.deb)"
actual="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)"
expected="$( { echo ./usr/bin/selko; echo ./usr/libexec/selko/selko-graph; echo ./usr/libexec/selko/selko-serve;
  echo ./usr/lib/systemd/system/selko.service; echo ./usr/share/man/man1/selko.1;
  echo ./usr/share/selko/neaps-export.mjs;
  (cd "$builddir/stations" && ls -A | sed 's#^#./usr/share/selko/stations/#'); } | sort)"
if [ "$actual" != "$expected" ]; then
  echo "check-package: $deb does not hold exactly the expected files:"
  diff <(echo "$expected") <(echo "$actual") | head -20
  exit 1
fi
echo "check-package: $deb holds $(echo "$actual" | wc -l) files as expected;" \
  "$(dpkg-deb -f "$deb" Depends)"
