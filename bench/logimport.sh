#!/usr/bin/env bash
# Importing two Nifty logs: one of 100 MB (20 libraries of 1,000 file lines
# in forum text with commas, long lines and noise), and one shaped like a
# real one (200 forums of 10 libraries of 500 file lines: a million file
# lines, 2,000 disks). zumora logimport with and without --dry-run against
# wc -l (and grep -c) over the same log, all in one hyperfine run. The real
# imports write into a data directory that --prepare empties before each
# run. LOGIMPORT_BENCH_DIR (default: the temporary folder)
# should be on a disk, not tmpfs, for the flushes to count.
set -euo pipefail
build=$1
work=$(mktemp -d "${LOGIMPORT_BENCH_DIR:-${TMPDIR:-/tmp}}/vu-logimport.XXXXXX")
json=$(mktemp)
trap 'rm -rf "$work" "$json"' EXIT
log="$work/nifty.log" data="$work/data"
python3 - "$log" <<'PY'
import random, sys
rng = random.Random(13)
cp = lambda s: s.encode("cp932")
header = cp("番号  ID       登録日付 バイト  参照   データ名")
words = ["フォーラム", "ソフト", "質問です", "ありがとう", "LHA", "ツール", "メ─ル", "＞", "返事",
         "漢字", "ﾃｽﾄ", "Windows", "MS-DOS", "です。", "、", ", ", "  "]
def chatter():
    n = rng.choice([3, 8, 20, 60])
    return cp("".join(rng.choice(words) for _ in range(n)))
pool = [chatter() for _ in range(4000)]
pool += [bytes(rng.randrange(256) for _ in range(200)).replace(b"\n", b" ") for _ in range(50)]  # noise
pool += [cp("ロングライン" * 20000)]  # long lines
def listing(forum, lib):
    out = [cp(f"＜{forum}＞    {forum}フォーラムへようこそ"), cp(f"－ LIB {lib} ライブラリ {lib}"), header]
    for i in range(1, 1001):
        name = f"F{lib:02d}{i:04d}.LZH"
        out.append(f"{i:4d}  ABC{i:05d} 97/05/12 {i * 37:7d}    15  {name:<12} ".encode() + cp(f"便利なツール {i}号, 説明つき"))
    return out
target = 100 * 1000 * 1000
libs, lines, size = [], [], 0
per_gap = target // 21
with open(sys.argv[1], "wb") as f:
    for lib in range(1, 21):
        chunk = []
        while size < per_gap * lib:
            line = rng.choice(pool)
            chunk.append(line)
            size += len(line) + 2
        chunk += listing("ＦＯＲＵＭ" + chr(ord("Ａ") + lib % 26), lib)
        f.write(b"\r\n".join(chunk) + b"\r\n")
    while size < target:
        line = rng.choice(pool)
        f.write(line + b"\r\n")
        size += len(line) + 2
PY
# The real-shaped log: a forum's greeting and talk, then its libraries.
real="$work/real.log"
python3 - "$real" <<'PY'
import random, sys
rng = random.Random(17)
cp = lambda s: s.encode("cp932")
header = cp("番号  ID       登録日付 バイト  参照   データ名")
words = ["フォーラム", "ソフト", "質問です", "ありがとう", "LHA", "ツール", "＞", "返事", "漢字", "ﾃｽﾄ", "です。", "、", ", "]
pool = [cp("".join(rng.choice(words) for _ in range(rng.choice([3, 8, 20])))) for _ in range(2000)]
with open(sys.argv[1], "wb") as f:
    for forum in range(200):
        name = "ＦＯＲＵＭ" + "".join(chr(ord("Ａ") + (forum // 26 ** k) % 26) for k in range(2))
        out = [cp(f"＜{name}＞    {name}フォーラムへようこそ")] + [rng.choice(pool) for _ in range(20)]
        for lib in range(1, 11):
            out += [cp(f"－ LIB {lib} ライブラリ {lib}"), header]
            for i in range(1, 501):
                out.append(f"{i:4d}  ABC{i:05d} 97/05/12 {i * 37:7d}    15  {f'F{lib:02d}{i:04d}.LZH':<12} ".encode() +
                           cp(f"ツール{i}号, 説明"))
            out += [rng.choice(pool) for _ in range(10)]
        f.write(b"\r\n".join(out) + b"\r\n")
PY
echo "logs: $(du -m "$log" | cut -f1) MB and $(du -m "$real" | cut -f1) MB, file system: $(df --output=fstype "$work" | tail -n 1)" >&2
zumora="$build/cli/zumora"
prepare="rm -rf '$data' && mkdir '$data' && : > '$data/filebase.dat'"
eval "$prepare"
"$zumora" -C "$data" logimport "$log" | tail -n 1 >&2
hyperfine --style basic --warmup 1 --runs 10 --export-json "$json" --prepare "$prepare" \
  -n "wc -l" "wc -l '$log'" \
  -n "grep -c" "LC_ALL=C grep -c 'LIB' '$log'" \
  -n "logimport --dry-run" "'$zumora' -C '$data' logimport '$log' --dry-run" \
  -n logimport "'$zumora' -C '$data' logimport '$log'" \
  -n "wc -l, real-shaped" "wc -l '$real'" \
  -n "logimport --dry-run, real-shaped" "'$zumora' -C '$data' logimport '$real' --dry-run" >&2
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
w = r["wc -l"]
print(f"wc -l:               {w*1000:8.1f} ms (median)")
print(f"grep -c:             {r['grep -c']*1000:8.1f} ms  ratio {r['grep -c']/w:.2f}")
print(f"logimport --dry-run: {r['logimport --dry-run']*1000:8.1f} ms  ratio {r['logimport --dry-run']/w:.2f} (aim <= 3)")
print(f"logimport:           {r['logimport']*1000:8.1f} ms  ratio {r['logimport']/w:.2f} (aim <= 3)")
w = r["wc -l, real-shaped"]
print(f"real-shaped log, wc -l: {w*1000:8.1f} ms (median)")
print(f"  logimport --dry-run:  {r['logimport --dry-run, real-shaped']*1000:8.1f} ms  ratio {r['logimport --dry-run, real-shaped']/w:.2f} (aim <= 5)")
PY
# The real-shaped log written whole (2,000 disks, each flushed to the disk
# as it is made) takes long: timed once, with the share of its flushes
# where strace is there to count them.
eval "$prepare"
if command -v strace > /dev/null; then
  strace -f -c -w -e trace=fsync,fdatasync -o "$work/flushes" "$zumora" -C "$data" logimport "$real" > /dev/null
  flush=$(awk '$NF == "total" { print $2 }' "$work/flushes")
  eval "$prepare"
fi
start=$(date +%s.%N)
"$zumora" -C "$data" logimport "$real" > /dev/null
secs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
echo "  logimport, real-shaped (2,000 disks): ${secs} s${flush:+, of which flushes ${flush} s (under strace)}"
