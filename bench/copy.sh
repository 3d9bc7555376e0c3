#!/usr/bin/env bash
# Copying a tree of 2,000 folders and 30,000 small files (100 B to 8 KiB),
# and one 1 GiB file, with CopyJob against cp -a, on one file system, in one
# hyperfine run. Each run starts from an empty destination after a sync.
# The tree is also copied without the walk that counts what lies ahead
# (copy_bench --no-totals), to give that walk's share of the copy.
# Needs about 3.5 GiB free where the temporary folder lies (COPY_BENCH_DIR
# chooses another place, on the file system to measure).
set -euo pipefail
build=$1
work=$(mktemp -d "${COPY_BENCH_DIR:-${TMPDIR:-/tmp}}/vu-copy-bench-XXXXXX")
json=$(mktemp)
trap 'rm -rf "$work" "$json"' EXIT
mkdir -p "$work/src" "$work/dst"
python3 - "$work/src" <<'PY'
import os, random, sys
root = os.path.join(sys.argv[1], "tree")
random.seed(11)
dirs = []
os.mkdir(root)
for i in range(40):
    top = os.path.join(root, f"D{i:02d}")
    os.mkdir(top)
    dirs.append(top)
    for j in range(49):
        sub = os.path.join(top, f"S{j:02d}")
        os.mkdir(sub)
        dirs.append(sub)
for n in range(30000):
    with open(os.path.join(dirs[n % len(dirs)], f"F{n:05d}.DAT"), "wb") as f:
        f.write(os.urandom(random.randint(100, 8192)))
PY
head -c $((1 << 30)) /dev/urandom > "$work/src/big.bin"
echo "file system: $(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work")" >&2
hyperfine --style basic --warmup 1 --runs 5 --export-json "$json" \
  --prepare "rm -rf '$work/dst' && mkdir '$work/dst' && sync" \
  -n "cp tree" "cp -a '$work/src/tree' '$work/dst/'" \
  -n "CopyJob tree" "'$build/bench/copy/copy_bench' '$work/src' tree '$work/dst'" \
  -n "CopyJob tree, no totals walk" "'$build/bench/copy/copy_bench' --no-totals '$work/src' tree '$work/dst'" \
  -n "cp big" "cp -a '$work/src/big.bin' '$work/dst/'" \
  -n "CopyJob big" "'$build/bench/copy/copy_bench' '$work/src' big.bin '$work/dst'" >&2
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for what, aim in (("tree", 1.1), ("big", 1.1)):
    cp, vu = r[f"cp {what}"], r[f"CopyJob {what}"]
    print(f"{what}: cp -a {cp*1000:8.1f} ms, CopyJob {vu*1000:8.1f} ms (medians), ratio {vu/cp:.2f} (aim <= {aim})")
job, bare = r["CopyJob tree"], r["CopyJob tree, no totals walk"]
print(f"tree: the totals walk adds {(job / bare - 1) * 100:.1f} % ({bare*1000:.1f} ms without it)")
PY
