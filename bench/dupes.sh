#!/usr/bin/env bash
# zumora dupes over 50 disks x 10,000 records, a third of the names
# recurring on every disk, against `LC_ALL=C sort NAMES | uniq -d` over the
# same names printed one a line beforehand, in one hyperfine run; then the
# same search through frmDoumei offscreen, with its longest tick.
# Usage: bench/dupes.sh BUILD_DIR [DISKS] [FILES] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
disks=${2:-50}
files=${3:-10000}
runs=${4:-10}
zumora="$build/cli/zumora"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The catalog, written from the record layouts: on disk d, record i is
# COMMONnnnnn.DAT (on every disk) when i is a multiple of 3, otherwise a
# name of its own; every tenth record in one of 20 directories.
python3 - "$work/data" "$disks" "$files" "$work/names.txt" <<'PY'
import os, struct, sys
root, disks, files, names_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
os.makedirs(root)
index = []
with open(names_path, "wb") as names:
    for d in range(disks):
        disk = "D%03d" % d
        os.makedirs(os.path.join(root, disk))
        recs = []
        for i in range(1, files + 1):
            name = b"COMMON%06d.DAT" % i if i % 3 == 0 else b"D%03dF%06d.TXT" % (d, i)
            dir_no = 0 if i <= files // 2 else 1 + (i * 20) // (files + 1) % 20
            recs.append((dir_no, name))
        recs.sort(key=lambda r: r[0])
        with open(os.path.join(root, disk, "file.dat"), "wb") as f:
            for dir_no, name in recs:
                f.write(name.ljust(150, b" ") + struct.pack("<h", len(name)) + bytes(160) + struct.pack("<h", 0) +
                        b"97/05/12" + struct.pack("<hih", dir_no, 100, 0))
                names.write(name + b"\n")
        last = {}
        for n, (dir_no, _) in enumerate(recs, 1):
            last[dir_no] = n
        with open(os.path.join(root, disk, "dir.dat"), "wb") as f:
            prev = 0
            for k in range(21):
                prev = last.get(k, prev)
                nm = b"a:" if k == 0 else b"DIR%02d" % k
                f.write(nm.ljust(150, b" ") + struct.pack("<hhh", len(nm), prev, 0))
        index.append(b"%s\r\n 20 \r\n %d \r\n 650000000 \r\n 0 \r\nCD\r\n1997/05/12\r\n" % (disk.encode(), files))
with open(os.path.join(root, "filebase.dat"), "wb") as f:
    f.write(b"".join(index))
PY
data="$work/data"
"$zumora" -C "$data" check > /dev/null
rows=$("$zumora" -C "$data" dupes | wc -l)
groups=$(LC_ALL=C sort "$work/names.txt" | uniq -d | wc -l)
echo "catalog: $disks disks x $files records; $rows rows in $groups groups"

hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/dupes.json" \
  -n "sort | uniq -d" "LC_ALL=C sort '$work/names.txt' | uniq -d > /dev/null" \
  -n "zumora dupes" "'$zumora' -C '$data' dupes > /dev/null" \
  -n "zumora dupes, one thread" "'$zumora' -C '$data' dupes --threads 1 > /dev/null" \
  -n "frmDoumei" "QT_QPA_PLATFORM=offscreen '$build/bench/search/search_window_bench' '$data' dupes 2> /dev/null"
python3 - "$work/dupes.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
peer = r["sort | uniq -d"]
for name, aim in (("zumora dupes", "at most 0.7"), ("zumora dupes, one thread", None), ("frmDoumei", "at most 1.2")):
    print("%s / sort | uniq -d: %.2f%s" % (name, r[name] / peer, " (aim %s)" % aim if aim else ""))
PY
QT_QPA_PLATFORM=offscreen "$build/bench/search/search_window_bench" "$data" dupes
