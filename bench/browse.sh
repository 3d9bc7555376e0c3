#!/usr/bin/env bash
# The disk browser on a disk of 32,767 files in one directory, each part
# against a peer in the same run.
# Usage: bench/browse.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-20}
zumora="$build/cli/zumora"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The catalog, written from the record layouts: disk BIG, F00001.TXT to
# F32767.TXT in its root.
python3 - "$work/saved" <<'PY'
import os, struct, sys
root = sys.argv[1]
os.makedirs(os.path.join(root, "BIG"))
n = 32767
with open(os.path.join(root, "BIG", "file.dat"), "wb") as f:
    for i in range(1, n + 1):
        name = b"F%05d.TXT" % i
        f.write(name.ljust(150, b" ") + struct.pack("<h", len(name)) + bytes(160) + struct.pack("<h", 0) +
                b"97/05/12" + struct.pack("<hih", 0, i, 0))
with open(os.path.join(root, "BIG", "dir.dat"), "wb") as f:
    f.write(b"a:".ljust(150, b" ") + struct.pack("<hhh", 2, n, 0))
with open(os.path.join(root, "filebase.dat"), "wb") as f:
    f.write(b"BIG\r\n 0 \r\n %d \r\n 1457664 \r\n 0 \r\nFD\r\n1997/05/12\r\n" % n)
PY

# ---- Title and file-record edits against rewriting file.dat whole: each
# run starts from the saved catalog (restoring is not timed), the peer's too.
data="$work/data"
restore="rm -rf '$data' && cp -a '$work/saved' '$data'"
"$zumora" -C "$work/saved" check > /dev/null
hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/edits.json" \
  --prepare "$restore" -n "zumora title" "'$zumora' -C '$data' title BIG / F16384.TXT 'a title'" \
  --prepare "$restore" -n "zumora remove-file" "'$zumora' -C '$data' remove-file BIG / F00001.TXT" \
  --prepare "$restore" -n "cp, sync, mv of file.dat" \
  "cd '$data/BIG' && cp file.dat t && sync t && mv t file.dat"
python3 - "$work/edits.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
peer = r["cp, sync, mv of file.dat"]
for name, aim in (("zumora title", 1.5), ("zumora remove-file", 2.0)):
    print("%s / cp, sync, mv: %.2f (aim < %.1f)" % (name, r[name] / peer, aim))
PY

# ---- The browser's fill of the same directory (frDataBase offscreen,
# the whole program from its start) against `ls -l` of a real directory of
# as many files.
python3 - "$work/real" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
for i in range(1, 32768):
    open(os.path.join(sys.argv[1], "F%05d.TXT" % i), "wb").close()
PY
cp -a "$work/saved" "$work/view"
export QT_QPA_PLATFORM=offscreen
BROWSE_BENCH_VERBOSE=1 "$build/bench/browse/browse_bench" "$work/view"
hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/fill.json" \
  -n "ls -l" "ls -l '$work/real' > /dev/null" \
  -n "frDataBase fill" "'$build/bench/browse/browse_bench' '$work/view'"
python3 - "$work/fill.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print("frDataBase fill / ls -l: %.2f (aim < 2)" % (r["frDataBase fill"] / r["ls -l"]))
PY

# ---- Wide disks: the browser filling a root of 200,000 files against
# `ls -l` of a real folder of as many, and title and remove-file on a disk of
# 1,000,000 records against copying, flushing and renaming its files.
find /usr -printf '%f\n' > "$work/names.txt" 2> /dev/null || true
"$build/bench/catalog/bench_catalog_read" make-wide "$work/wide-view" 1 200000 0 "$work/names.txt"
python3 - "$work/real-wide" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
for i in range(1, 200001):
    open(os.path.join(sys.argv[1], "F%06d.TXT" % i), "wb").close()
PY
BROWSE_BENCH_VERBOSE=1 "$build/bench/browse/browse_bench" "$work/wide-view"
hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/wide-fill.json" \
  -n "ls -l" "ls -l '$work/real-wide' > /dev/null" \
  -n "frDataBase fill" "'$build/bench/browse/browse_bench' '$work/wide-view'"
"$build/bench/catalog/bench_catalog_read" make-wide "$work/wide-saved" 1 1000000 1000 "$work/names.txt"
wdata="$work/wide-data"
wrestore="rm -rf '$wdata' && cp -a '$work/wide-saved' '$wdata'"
first=$("$zumora" -C "$work/wide-saved" ls BIG dir1 | sed -n 1p | cut -f1)
hyperfine --style basic --runs "$runs" --warmup 1 --export-json "$work/wide-edits.json" \
  --prepare "$wrestore" -n "zumora title" "'$zumora' -C '$wdata' title BIG dir1 '$first' 'a title'" \
  --prepare "$wrestore" -n "zumora remove-file" "'$zumora' -C '$wdata' remove-file BIG dir1 '$first'" \
  --prepare "$wrestore" -n "cp, sync, mv of the disk's files" \
  "cd '$wdata/BIG' && for f in file.dat dir.dat wide.dat; do cp \$f t && sync t && mv t \$f; done"
python3 - "$work/wide-fill.json" "$work/wide-edits.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print("wide frDataBase fill / ls -l: %.2f (aim at most 0.5)" % (r["frDataBase fill"] / r["ls -l"]))
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[2]))["results"]}
peer = r["cp, sync, mv of the disk's files"]
for name, aim in (("zumora title", 1.5), ("zumora remove-file", 2.0)):
    print("wide %s / cp, sync, mv: %.2f (aim < %.1f)" % (name, r[name] / peer, aim))
PY
