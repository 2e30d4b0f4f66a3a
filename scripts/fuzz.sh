#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang++, ASan, UBSan) and
# runs each for SECONDS (default 60) from its seed corpus in tests/fuzz-corpus/.
# New inputs go to a scratch corpus, so the repository is not changed. Any
# finding (crash, sanitizer report, timeout, leak) fails the script; the input
# is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SELKO_WERROR=ON in the environment builds them with -Werror (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"  # the targets change their folder: every path given to them is absolute
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_station_reader fuzz_dialogue fuzz_import_noaa fuzz_predict_request fuzz_tcd_reader)

cmake -S . -B build-fuzz -DSELKO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSELKO_WERROR="${SELKO_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  echo "fuzz: $t for ${seconds}s"
  set +e
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$top/build-fuzz/findings/$t-" "$scratch" "$top/tests/fuzz-corpus/${t#fuzz_}" \
    >"build-fuzz/$t.log" 2>&1
  status=$?
  set -e
  grep -E "stat::number_of_executed_units|^==[0-9]+==|^SUMMARY|^INFO: Seed" "build-fuzz/$t.log" || true
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "build-fuzz/$t.log"
    echo "fuzz: $t found a fault (exit $status); see build-fuzz/findings/"
    exit 1
  fi
done
