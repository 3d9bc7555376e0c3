#!/usr/bin/env bash
# Packs a corpus of real text and binaries (the Qt headers and some shared
# libraries of this machine, copied at run time) with `unlha a`, with jlha
# (-lh5-) and with gzip -6, in one run, and prints size and time ratios.
# Usage: bench/unlha.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
unlha="$build/cli/unlha/unlha"
[[ -x "$unlha" ]] || { echo "no $unlha; build first" >&2; exit 1; }
command -v jlha >/dev/null || { echo "jlha not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
qt=/usr/include/x86_64-linux-gnu/qt6
for d in QtCore QtGui QtWidgets; do
  [[ -d "$qt/$d" ]] && cp -rL "$qt/$d" "$work/corpus/"
done
for lib in libQt6Gui.so.6 libQt6Widgets.so.6 libQt6Core.so.6 libicuuc.so.72 libstdc++.so.6; do
  f=/usr/lib/x86_64-linux-gnu/$lib
  [[ -e "$f" ]] && cp -L "$f" "$work/corpus/"
done
bytes=$(du -sb "$work/corpus" | cut -f1)
if (( bytes < 20000000 )); then
  # Top up with more shared libraries until the corpus holds 20 MB.
  for f in $(ls -S /usr/lib/x86_64-linux-gnu/*.so.* 2>/dev/null | head -40); do
    (( bytes >= 20000000 )) && break
    cp -L "$f" "$work/corpus/" 2>/dev/null || continue
    bytes=$(du -sb "$work/corpus" | cut -f1)
  done
fi
files=$(find "$work/corpus" -type f | wc -l)
echo "corpus: $bytes bytes in $files files"

# Best of three wall-clock runs, in seconds.
best() {
  local best="" t0 t1 t
  for _ in 1 2 3; do
    rm -f "$work"/out.*
    t0=$(date +%s.%N)
    (cd "$work" && eval "$1") >/dev/null 2>&1
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

t_unlha=$(best "'$unlha' a -d1 '$work/out.lzh' '$work/' corpus")
s_unlha=$(stat -c %s "$work/out.lzh")
"$unlha" t "$work/out.lzh"
t_jlha=$(best "jlha ao5q out.jlha.lzh corpus")
s_jlha=$(stat -c %s "$work/out.jlha.lzh")
t_gzip=$(best "tar cf - corpus | gzip -6 > out.tar.gz")
s_gzip=$(stat -c %s "$work/out.tar.gz")

printf "%-6s %10s %8s\n" tool bytes seconds
printf "%-6s %10d %8.3f\n" unlha "$s_unlha" "$t_unlha" jlha "$s_jlha" "$t_jlha" gzip "$s_gzip" "$t_gzip"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
printf "size  unlha/jlha = %.4f   unlha/gzip = %.4f\n" "$(ratio "$s_unlha" "$s_jlha")" "$(ratio "$s_unlha" "$s_gzip")"
printf "speed jlha/unlha = %.2fx  gzip/unlha = %.2fx  (time ratios; >1 means unlha is faster)\n" \
  "$(ratio "$t_jlha" "$t_unlha")" "$(ratio "$t_gzip" "$t_unlha")"
