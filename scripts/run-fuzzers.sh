#!/usr/bin/env bash
# Runs every fuzz_* program of a fuzz build for a bounded time, each seeded with its corpus, as
# many at once as there are cores. Any crash, leak, timeout or out-of-memory fails the run.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Runs one fuzzer; prints its summary, or the end of its log when it fails.
run_one() {
  local fuzzer=$1 name seeds work
  name=$(basename "$fuzzer")
  seeds="$top/fuzz/corpus/${name#fuzz_}"
  work="$build/fuzz/work-${name#fuzz_}"
  mkdir -p "$work"
  local args=("$work")
  [ -d "$seeds" ] && args+=("$seeds")
  # -timeout: an input that takes longer than 10 s counts as a hang.
  if ! ASAN_OPTIONS=detect_leaks=1 "$fuzzer" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/$name-" "${args[@]}" \
       > "$build/fuzz/$name.log" 2>&1; then
    echo "== $name FAILED; the end of its log:"
    tail -n 40 "$build/fuzz/$name.log"
    return 1
  fi
  echo "== $name: $(grep -E '^stat::number_of_executed_units' "$build/fuzz/$name.log" || true)"
}
export -f run_one
export build seconds top

fuzzers=()
for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && fuzzers+=("$f"); done
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
echo "Running ${#fuzzers[@]} fuzz targets for ${seconds}s each, $jobs at a time"
printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
