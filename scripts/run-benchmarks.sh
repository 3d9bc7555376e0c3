#!/usr/bin/env bash
# Runs every benchmark script in bench/ against the given build.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
for script in "$root"/bench/*.sh; do
  [[ -f "$script" ]] || continue
  echo "== $(basename "$script")"
  "$script" "$build"
done
