#!/usr/bin/env bash
# Runs every fuzz_* program of a fuzz build for a bounded time, each seeded with its corpus.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
shopt -s nullglob
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seeds="$top/fuzz/corpus/${name#fuzz_}"
  work="$build/fuzz/work-${name#fuzz_}"
  mkdir -p "$work"
  args=("$work")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "== $name for ${seconds}s"
  # -timeout: an input that takes longer than 10 s counts as a hang.
  if ! ASAN_OPTIONS=detect_leaks=1 "$fuzzer" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/$name-" "${args[@]}" \
       > "$build/fuzz/$name.log" 2>&1; then
    echo "$name FAILED; the end of its log:"
    tail -n 40 "$build/fuzz/$name.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz/$name.log" || true
  fi
done
exit $status
