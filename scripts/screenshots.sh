#!/usr/bin/env bash
# Pictures of the windows for the README: starts Vu on a screen of its own
# (Xvfb and a window manager) with a catalog and a file tree it builds
# itself, with fixed dates and time zone, drives it with xdotool and writes
# PNGs into docs/screenshots. Not part of `make test`: `make screenshots`.
#
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/docs/screenshots
display=${SCREENSHOT_DISPLAY:-:87}

tools=(xvfb openbox imagemagick optipng xdotool fonts-ipafont-gothic)
missing=()
for p in "${tools[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Install first: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# A fixed folder, so that the paths the windows show are the same each time.
work=${TMPDIR:-/tmp}/vu-screenshots
rm -rf "$work"
mkdir -m 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export TZ=Asia/Tokyo LC_ALL=C.UTF-8 LANG=ja_JP.UTF-8
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
zumora() { "$build/cli/zumora" -C "$data" "$@" >/dev/null; }

# The file tree: the data directory holds the catalog and a work folder.
data=$work/data
files=$data/作業
mkdir -p "$files/写真" "$files/資料" "$files/コピー先"
printf '%s\n' "月次報告" "・売上は前月比 112%" "・新規顧客 8 社" "・来月の予定: 展示会の準備" >"$files/月次報告.txt"
printf '%s\n' "Vu のメモ" "F1 でズモラ、F2 で関連づけ" "Space で印を付けて C でコピー" >"$files/メモ.txt"
for n in 01 02 03 04 05; do head -c $((40000 + 1000 * 10#$n)) /dev/zero >"$files/写真/IMG_00$n.jpg"; done
head -c 120000 /dev/zero >"$files/資料/見積書.xls"
head -c 64000 /dev/zero >"$files/資料/地図.png"
head -c 3000000 /dev/zero >"$files/大きな記録.bin"
# Enough small files that a copy of the folder shows its progress window.
mkdir -p "$files/写真/連写"
(cd "$files/写真/連写" && for n in $(seq -w 1 30000); do : >"IMG_$n.jpg"; done && truncate -s 8K IMG_*.jpg)
"$build/cli/unlha/unlha" a "$files/資料.lzh" "$files/資料/" 見積書.xls 地図.png >/dev/null
find "$files" -exec touch -h -d "2026-12-01 09:30" {} +

# Disks to catalog, with names that two disks share.
disks=$work/disks
mkdir -p "$disks/trip/2024/京都" "$disks/trip/2024/北海道" "$disks/work/資料" "$disks/work/見積" "$disks/backup/old"
for f in IMG_0101.jpg IMG_0102.jpg 金閣寺.jpg 地図.png; do head -c 180000 /dev/zero >"$disks/trip/2024/京都/$f"; done
for f in IMG_0201.jpg 小樽運河.jpg readme.txt; do head -c 210000 /dev/zero >"$disks/trip/2024/北海道/$f"; done
for f in 会議録.doc 地図.png readme.txt; do head -c 50000 /dev/zero >"$disks/work/資料/$f"; done
for f in 見積書.xls 請求書.xls; do head -c 30000 /dev/zero >"$disks/work/見積/$f"; done
for f in readme.txt 金閣寺.jpg setup.lzh; do head -c 90000 /dev/zero >"$disks/backup/old/$f"; done
find "$disks" -exec touch -h -d "2024-08-15 14:00" {} +
zumora scan --genre 写真 --title 旅行写真2024 "$disks/trip"
zumora scan --genre 仕事 --title 仕事資料 "$disks/work"
zumora scan --genre 予備 --title "Backup 2023" "$disks/backup"
zumora title 旅行写真2024 2024/京都 金閣寺.jpg "秋の金閣寺、池から"
zumora title 旅行写真2024 2024/京都 IMG_0101.jpg "清水寺の舞台"
zumora title 旅行写真2024 2024/京都 地図.png "京都市内の地図"
# Registration dates are the day of the scan: fixed here, in the index's own form.
sed -i 's#^[0-9]\{4\}/[0-9]\{2\}/[0-9]\{2\}\r$#2026/12/01\r#' "$data/filebase.dat"
find "$data" -maxdepth 1 -exec touch -h -d "2026-12-01 09:30" {} +

# The screen, its window manager, and the program started afresh for each
# picture, so that every picture starts from the same state.
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$out"

vu_pid=
start_vu() {
  (cd "$1" && exec "$build/app/vu") >/dev/null 2>&1 &
  vu_pid=$!
  pids+=("$vu_pid")
  sleep 2.5
}
stop_vu() {
  kill "$vu_pid" 2>/dev/null || true
  wait "$vu_pid" 2>/dev/null || true
  rm -f "$XDG_RUNTIME_DIR"/*.lock
}
keys() { xdotool key --delay 120 "$@"; sleep 0.6; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
# The active window with its frame, as a PNG made small by optipng.
shot() {
  local file=$out/$1.png
  import -frame -window "$(xdotool getactivewindow)" "$file"
  optipng -quiet -o5 -strip all "$file"
  echo "$file: $(($(stat -c %s "$file") / 1024)) KB"
}
# Each disk of the catalog window's choice list, then 実行.
choose_all_disks() {
  for y in 116 129 142; do click 40 "$y" 0.2; done
  click 597 297 1.2
}

# The file manager with three marked files.
start_vu "$files"
keys Down Down Down Down space space Down space
shot filemanager
stop_vu

# The viewer on a text file.
start_vu "$files"
keys Down Down Down Down Down Down v
shot viewer
stop_vu

# The association editor.
start_vu "$files"
keys F2
shot associations
stop_vu

# A copy of a large folder, caught while its progress window is up.
start_vu "$files"
keys Down Down space c
keys Down Return
sleep 0.2
shot copy
sleep 5
stop_vu

# The catalog window, the disk browser with titles, the duplicate search
# and a search by name, one after the other.
start_vu "$data"
keys F1
sleep 1
shot catalog
xdotool mousemove 47 143 click --repeat 2 --delay 80 1
sleep 1.5
keys Down Right
click 76 118 1
shot browser
click 165 74 1
click 165 67
click 201 109 0.8
choose_all_disks
shot duplicates
click 209 70 1
click 165 67 0.6
xdotool mousemove 200 88 mousemove 209 89
sleep 0.6
xdotool mousemove 300 88 mousemove 340 88 click 1
sleep 0.8
choose_all_disks
xdotool type --delay 60 '*.jpg'
keys Return
sleep 1
shot search
stop_vu
