#!/usr/bin/env bash
# Load test of selko serve on loopback (a measurement, not a CI gate): a
# week's events at random tide stations of the catalogue (build/stations),
# with 1, 8 and 64 concurrent keep-alive clients; requests per second, p50
# and p99 latency, errors; then the server's memory over 100,000 requests.
# With --neaps DIR (a folder where `npm install @neaps/api` was run, outside
# the repository) the same week's extremes from @neaps/api, at the same
# stations' positions (its /tides/extremes finds the nearest station).
# @neaps/api gets --neaps-requests (2,000) per run: it is much slower.
#   scripts/loadtest-serve.sh [--requests N] [--memory N] [--neaps DIR] [--neaps-requests N]
set -euo pipefail
cd "$(dirname "$0")/.."
builddir="${SELKO_BUILD_DIR:-build}"
requests=20000
memory=100000
neaps=""
neapsRequests=2000
while [ $# -gt 0 ]; do
  case "$1" in
    --requests) requests="$2"; shift 2 ;;
    --memory) memory="$2"; shift 2 ;;
    --neaps) neaps="$2"; shift 2 ;;
    --neaps-requests) neapsRequests="$2"; shift 2 ;;
    *) echo "usage: $0 [--requests N] [--memory N] [--neaps DIR] [--neaps-requests N]" >&2; exit 2 ;;
  esac
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
day="$(date -u +%F)"

"$builddir/selko" --dir "$builddir/stations" serve --port 0 >"$work/selko.out" 2>/dev/null &
selko=$!
pids+=("$selko")
for _ in $(seq 100); do grep -q listening "$work/selko.out" && break; sleep 0.1; done
base="$(grep -o 'http://[0-9.:]*' "$work/selko.out")"
node scripts/loadtest-serve.mjs pool "$base" "$work/pool.json" 500
echo "selko serve at $base: $(node -e "console.log(require('$work/pool.json').length)") tide stations, week from $day"
node scripts/loadtest-serve.mjs run selko "$base" "$work/pool.json" 200 8 "$selko" "$day" >/dev/null  # warm-up
for c in 1 8 64; do
  node scripts/loadtest-serve.mjs run selko "$base" "$work/pool.json" "$requests" "$c" "$selko" "$day"
done
echo "memory over $memory requests (resident kB every 10,000):"
node scripts/loadtest-serve.mjs run selko "$base" "$work/pool.json" "$memory" 8 "$selko" "$day"

if [ -n "$neaps" ]; then
  port=$((20000 + RANDOM % 20000))
  (cd "$neaps" && PORT=$port exec node node_modules/@neaps/api/bin/server.js) >"$work/neaps.out" 2>&1 &
  pids+=("$!")
  for _ in $(seq 200); do grep -q listening "$work/neaps.out" && break; sleep 0.1; done
  neapsPid="$(pgrep -P "${pids[-1]}" || echo "${pids[-1]}")"
  nbase="http://127.0.0.1:$port"
  node scripts/loadtest-serve.mjs run neaps "$nbase" "$work/pool.json" 200 8 "$neapsPid" "$day" >/dev/null
  for c in 1 8 64; do
    node scripts/loadtest-serve.mjs run neaps "$nbase" "$work/pool.json" "$neapsRequests" "$c" "$neapsPid" "$day"
  done
fi
