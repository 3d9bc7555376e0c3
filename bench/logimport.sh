#!/usr/bin/env bash
# Importing a 100 MB Nifty log (20 libraries of 1,000 file lines in forum
# text with commas, long lines and noise): zumora logimport with and without
# --dry-run against wc -l and grep -c over the same log, in one hyperfine
# run. The real import writes into a data directory that --prepare empties
# before each run. LOGIMPORT_BENCH_DIR (default: the temporary folder)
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
echo "log: $(du -m "$log" | cut -f1) MB, file system: $(df --output=fstype "$work" | tail -n 1)" >&2
zumora="$build/cli/zumora"
prepare="rm -rf '$data' && mkdir '$data' && : > '$data/filebase.dat'"
eval "$prepare"
"$zumora" -C "$data" logimport "$log" | tail -n 1 >&2
hyperfine --style basic --warmup 1 --runs 10 --export-json "$json" --prepare "$prepare" \
  -n "wc -l" "wc -l '$log'" \
  -n "grep -c" "LC_ALL=C grep -c 'LIB' '$log'" \
  -n "logimport --dry-run" "'$zumora' -C '$data' logimport '$log' --dry-run" \
  -n logimport "'$zumora' -C '$data' logimport '$log'" >&2
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
w = r["wc -l"]
print(f"wc -l:               {w*1000:8.1f} ms (median)")
print(f"grep -c:             {r['grep -c']*1000:8.1f} ms  ratio {r['grep -c']/w:.2f}")
print(f"logimport --dry-run: {r['logimport --dry-run']*1000:8.1f} ms  ratio {r['logimport --dry-run']/w:.2f} (aim <= 3)")
print(f"logimport:           {r['logimport']*1000:8.1f} ms  ratio {r['logimport']/w:.2f} (aim <= 3)")
PY
