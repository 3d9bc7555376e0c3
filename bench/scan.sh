#!/usr/bin/env bash
# Registering a disk: DiskScan alone (a program without Qt, as zumora scan
# is) and through the scan window, each against find(1) listing the same
# tree with sizes and times, without following links or leaving the file
# system, in one hyperfine run per tree.
# Rescanning the large tree over its own catalogue (a title on every tenth
# file): `zumora rescan --dry-run` as it is, and `zumora rescan` after 1% of
# its files grew, each against the same find(1) in one hyperfine run.
# Two trees: one as large as the record files hold (2,000 folders, 32,767
# files) and one of a real drive's size (20,000 folders, 300,000 files). The
# trees are made in SCAN_BENCH_DIR (default: the temporary folder), which
# should be on a disk, not tmpfs.
set -euo pipefail
build=$1
work=$(mktemp -d "${SCAN_BENCH_DIR:-${TMPDIR:-/tmp}}/vu-scan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_tree DIR TOPS SUBS FILES: TOPS first-level folders with SUBS below
# each, FILES files spread over the root and every folder.
make_tree() {
  python3 - "$@" <<'PY'
import os, sys
root, tops, subs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.mkdir(root)
dirs = []
for i in range(tops):
    top = os.path.join(root, f"D{i:03d}")
    os.mkdir(top)
    dirs.append(top)
    for j in range(subs):
        sub = os.path.join(top, f"S{j:02d}")
        os.mkdir(sub)
        dirs.append(sub)
places = [root] + dirs
for n in range(files):
    with open(os.path.join(places[n % len(places)], f"F{n:06d}.TXT"), "wb") as f:
        f.write(b"x" * (n % 512))
PY
}

# bench TREE LABEL: one hyperfine run and its ratios.
bench() {
  local tree=$1 label=$2 json="$work/$2.json"
  echo "$label: file system $(df --output=fstype "$tree" | tail -n 1)" >&2
  SCAN_BENCH_VERBOSE=1 "$build/bench/scan/scan_bench" "$tree"
  QT_QPA_PLATFORM=offscreen hyperfine --style basic --warmup 2 --runs 10 --export-json "$json" \
    -n find "find -P '$tree' -xdev -printf '%s %T@ %p\n' > /dev/null" \
    -n DiskScan "'$build/bench/scan/scan_bench' '$tree'" \
    -n frmNowLoading "'$build/bench/scan/scan_window_bench' '$tree'" >&2
  python3 - "$json" "$label" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
f = r["find"]
print(f"{sys.argv[2]}")
print(f"  find:          {f*1000:8.1f} ms (median)")
print(f"  DiskScan:      {r['DiskScan']*1000:8.1f} ms  ratio {r['DiskScan']/f:.2f} (aim <= 1.2)")
print(f"  frmNowLoading: {r['frmNowLoading']*1000:8.1f} ms  ratio {r['frmNowLoading']/f:.2f} (aim <= 1.5)")
PY
}

# bench_rescan TREE: the rescans of TREE against find(1).
bench_rescan() {
  local tree=$1 json="$work/rescan.json" data="$work/rescan-data"
  local zumora="$build/cli/zumora"
  mkdir -p "$data.orig"
  "$zumora" -C "$data.orig" scan --genre BENCH --title DRIVE "$tree" >&2
  "$build/bench/scan/title_every_tenth" "$data.orig" DRIVE
  QT_QPA_PLATFORM=offscreen hyperfine --style basic --warmup 1 --runs 5 --export-json "$json.dry" \
    -n find "find -P '$tree' -xdev -printf '%s %T@ %p\n' > /dev/null" \
    -n "rescan --dry-run" "'$zumora' -C '$data.orig' rescan --dry-run DRIVE '$tree' > /dev/null" >&2
  # 1% of the files grow; each rescan starts from the catalogue as it was.
  find "$tree" -type f -name 'F*[0-9]00.TXT' -exec sh -c 'for f; do printf y >> "$f"; done' sh {} +
  hyperfine --style basic --warmup 1 --runs 5 --export-json "$json.take" \
    --prepare "rm -rf '$data' && cp -a '$data.orig' '$data'" \
    -n find "find -P '$tree' -xdev -printf '%s %T@ %p\n' > /dev/null" \
    -n rescan "'$zumora' -C '$data' rescan DRIVE '$tree' > /dev/null" >&2
  python3 - "$json" <<'PY'
import json, sys
def medians(path):
    return {x["command"]: x["median"] for x in json.load(open(path))["results"]}
dry, take = medians(sys.argv[1] + ".dry"), medians(sys.argv[1] + ".take")
print("rescan of 20,000 folders, 300,000 files (a title on every tenth)")
print(f"  find:             {dry['find']*1000:8.1f} ms (median)")
print(f"  rescan --dry-run: {dry['rescan --dry-run']*1000:8.1f} ms  ratio {dry['rescan --dry-run']/dry['find']:.2f} (aim <= 1.5)")
print(f"  find:             {take['find']*1000:8.1f} ms (median)")
print(f"  rescan, 1% grown: {take['rescan']*1000:8.1f} ms  ratio {take['rescan']/take['find']:.2f} (aim <= 2.0)")
PY
}

make_tree "$work/layout" 40 49 32767
bench "$work/layout" "2,000 folders, 32,767 files"
make_tree "$work/drive" 400 49 300000
bench "$work/drive" "20,000 folders, 300,000 files"
bench_rescan "$work/drive"
