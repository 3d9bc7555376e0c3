#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, starting
# from the seeds in fuzz/seeds/<target>/ when there are any.
set -euo pipefail
build=$1 seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
targets=$(find "$build/fuzz" -type f -perm -u+x -name 'fuzz_*' | sort)
[[ -n "$targets" ]] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
for target in $targets; do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=()
  [[ -d "$root/fuzz/seeds/$name" ]] && seeds=("$root/fuzz/seeds/$name")
  echo "== $name (${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=0 "$corpus" "${seeds[@]}" > "$corpus.log" 2>&1; then
    tail -n 40 "$corpus.log"
    status=1
  fi
  grep -E '^Done|^#[0-9]+.*DONE' "$corpus.log" | tail -n 1 || true
  rm -rf "$corpus" "$corpus.log"
done
exit $status
