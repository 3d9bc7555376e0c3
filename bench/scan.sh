#!/usr/bin/env bash
# Registering a disk of 2,000 directories and 32,767 files: DiskScan alone and
# through the scan window, each against find(1) listing the same tree with
# times and sizes, in one hyperfine run. The tree is made in SCAN_BENCH_DIR
# (default: the temporary folder), which should be on a disk, not tmpfs.
set -euo pipefail
build=$1
tree=$(mktemp -d "${SCAN_BENCH_DIR:-${TMPDIR:-/tmp}}/vu-scan-tree.XXXXXX")
json=$(mktemp)
trap 'rm -rf "$tree" "$json"' EXIT
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
dirs = []
for i in range(40):                      # 40 first-level directories
    top = os.path.join(root, f"D{i:02d}")
    os.mkdir(top)
    dirs.append(top)
    for j in range(49):                  # 49 below each: 2,000 in all
        sub = os.path.join(top, f"S{j:02d}")
        os.mkdir(sub)
        dirs.append(sub)
places = [root] + dirs
for n in range(32767):
    with open(os.path.join(places[n % len(places)], f"F{n:05d}.TXT"), "wb") as f:
        f.write(b"x" * (n % 512))
PY
echo "file system of the tree: $(df --output=fstype "$tree" | tail -n 1)" >&2
SCAN_BENCH_VERBOSE=1 "$build/bench/scan/scan_bench" logic "$tree"
export QT_QPA_PLATFORM=offscreen
hyperfine --style basic --warmup 2 --runs 10 --export-json "$json" \
  -n find "find '$tree' -printf '%T@ %s %p\n' > /dev/null" \
  -n DiskScan "'$build/bench/scan/scan_bench' logic '$tree'" \
  -n frmNowLoading "'$build/bench/scan/scan_bench' window '$tree'" >&2
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
f = r["find"]
print(f"find:          {f*1000:8.1f} ms (median)")
print(f"DiskScan:      {r['DiskScan']*1000:8.1f} ms  ratio {r['DiskScan']/f:.2f} (aim <= 1.2)")
print(f"frmNowLoading: {r['frmNowLoading']*1000:8.1f} ms  ratio {r['frmNowLoading']/f:.2f} (aim <= 1.5)")
PY
