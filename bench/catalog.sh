#!/usr/bin/env bash
# Reading every file record of a catalog of 100 disks x 32,767 files, names
# and titles decoded, against `cat` reading the same bytes in the same run;
# the best of 7 rounds of each, the two taken in turn.
# Usage: bench/catalog.sh BUILD_DIR [DISKS] [FILES]
set -euo pipefail
build=$(cd "$1" && pwd)
disks=${2:-100}
files=${3:-32767}
bin="$build/bench/catalog/bench_catalog_read"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin" make "$work" "$disks" "$files"
mapfile -t record_files < <(find "$work" -name file.dat | sort)
cat "${record_files[@]}" > /dev/null  # both runs start from the page cache

now() { date +%s.%N; }
# The smaller of two times, in awk (no bc on a bare machine).
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
best_cat=""
best_read=""
for round in 1 2 3 4 5 6 7; do
  t0=$(now)
  cat "${record_files[@]}" > /dev/null
  t1=$(now)
  best_cat=$(min "$best_cat" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  out=$("$bin" read "$work")
  records=$(awk '{print $2}' <<<"$out")
  best_read=$(min "$best_read" "$(awk '{print $4}' <<<"$out")")
done
bytes=$(cat "${record_files[@]}" | wc -c)
awk -v r="$records" -v tr="$best_read" -v tc="$best_cat" -v b="$bytes" 'BEGIN {
  printf "catalog read: %d records (%.0f MB) of %s disks\n", r, b / 1e6, "'"$disks"'"
  printf "  decoded records: %.3f s, %.2f million records/s\n", tr, r / tr / 1e6
  printf "  cat of the same bytes: %.3f s, %.2f million records/s\n", tc, r / tc / 1e6
  printf "  ratio read/cat: %.2f (time of the decoding reader over the time of cat)\n", tr / tc
}'
