#!/usr/bin/env bash
# The file manager's refresh of a directory of 100,000 files against `ls -la`.
set -euo pipefail
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import os, sys
d = sys.argv[1]
for i in range(100000):
    with open(os.path.join(d, f"file{i:06d}.txt"), "wb") as f:
        f.write(b"x" * (i % 4096))
for i in range(200):
    os.mkdir(os.path.join(d, f"dir{i:03d}"))
PY
QT_QPA_PLATFORM=offscreen "$build/bench/listing/listing_bench" "$dir" 7
