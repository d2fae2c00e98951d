#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset, into build-fuzz/) and runs both
# side by side for the given number of seconds each (60 unless told),
# starting from the committed seed corpus. New inputs and any failing input go
# under the build tree.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz

cmake --preset fuzz
cmake --build --preset fuzz

# The reader refills every 64 KiB, so its inputs may reach past that; each
# shuffle step lists the deck, so its inputs stay small.
targets=(ReadRawDeckFuzz ShuffleListFuzz)
maxLengths=(140000 4096)
pids=()
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -max_len="${maxLengths[$i]}" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" fuzz/corpus >"$build/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(awk '/^stat::number_of_executed_units/ {print $2}' \
      "$build/$target.log")
    echo "$target: $runs runs in $seconds s, no finding"
  else
    status=1
    echo "$target found a fault (input in $build/findings/$target/):"
    tail -n 60 "$build/$target.log"
  fi
done
exit "$status"
