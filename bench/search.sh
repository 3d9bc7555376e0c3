#!/usr/bin/env bash
# zumora search over the catalog of bench/catalog.sh (100 disks x 32,767
# records, page cache warm) against `cat` of the same file.dat bytes, in one
# hyperfine run: a name pattern hitting about 1 record in 1,000 with every
# processor and with one thread, a title pattern, and "*". Then the same name
# search through frmKenShow offscreen, with its longest tick.
# Usage: bench/search.sh BUILD_DIR [DISKS] [FILES] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
disks=${2:-100}
files=${3:-32767}
runs=${4:-10}
zumora="$build/cli/zumora"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/catalog/bench_catalog_read" make "$work" "$disks" "$files"
mapfile -t record_files < <(find "$work" -name file.dat | sort)
cat "${record_files[@]}" > /dev/null  # every run starts from the page cache

# FILEnnnnn.TXT for n not a multiple of 4, so "FILE*123.TXT" hits n ending
# in 123: 1 record in 1,000. Titles "...その%05d" for every fifth n.
name_pattern='FILE*123.TXT'
title_pattern='*その*125'
hits=$("$zumora" -C "$work" search "$name_pattern" | wc -l)
echo "catalog: $disks disks x $files records, $(cat "${record_files[@]}" | wc -c) bytes of file.dat; $hits hits for $name_pattern"

hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/search.json" \
  -n "cat file.dat" "cat ${record_files[*]} > /dev/null" \
  -n "zumora search" "'$zumora' -C '$work' search '$name_pattern' > /dev/null" \
  -n "zumora search, one thread" "'$zumora' -C '$work' search --threads 1 '$name_pattern' > /dev/null" \
  -n "zumora search --title" "'$zumora' -C '$work' search --title '$title_pattern' > /dev/null" \
  -n "zumora search *" "'$zumora' -C '$work' search '*' > /dev/null" \
  -n "frmKenShow" "QT_QPA_PLATFORM=offscreen '$build/bench/search/search_window_bench' '$work' name '$name_pattern' 2> /dev/null"
python3 - "$work/search.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
peer = r["cat file.dat"]
for name, aim in (("zumora search", "at most 1"), ("zumora search, one thread", None),
                  ("zumora search --title", None), ("zumora search *", None), ("frmKenShow", None)):
    print("%s / cat: %.2f%s" % (name, r[name] / peer, " (aim %s)" % aim if aim else ""))
PY
QT_QPA_PLATFORM=offscreen "$build/bench/search/search_window_bench" "$work" name "$name_pattern"

# ---- Wide disks: 10 disks of 1,000,000 records in folders of 1,000, names
# from `find /usr`, against `cat` of every file of their folders.
wide="$work/wide"
find /usr -printf '%f\n' > "$work/names.txt" 2> /dev/null || true
"$build/bench/catalog/bench_catalog_read" make-wide "$wide" "${WIDE_DISKS:-10}" "${WIDE_FILES:-1000000}" 1000 "$work/names.txt"
mapfile -t wide_files < <(find "$wide" -mindepth 2 -type f | sort)
cat "${wide_files[@]}" > /dev/null
wide_pattern='*.conf'
echo "wide: $(cat "${wide_files[@]}" | wc -c) bytes in their folders; $("$zumora" -C "$wide" search "$wide_pattern" | wc -l) hits for $wide_pattern"
hyperfine --style basic --runs "$runs" --warmup 2 --export-json "$work/wide.json" \
  -n "cat wide folders" "cat ${wide_files[*]} > /dev/null" \
  -n "zumora search wide" "'$zumora' -C '$wide' search '$wide_pattern' > /dev/null" \
  -n "zumora search wide, one thread" "'$zumora' -C '$wide' search --threads 1 '$wide_pattern' > /dev/null"
python3 - "$work/wide.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
peer = r["cat wide folders"]
print("zumora search wide / cat: %.2f (aim at most 1)" % (r["zumora search wide"] / peer))
print("zumora search wide, one thread / cat: %.2f" % (r["zumora search wide, one thread"] / peer))
PY
