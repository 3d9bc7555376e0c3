#!/bin/sh
# Opens and closes every window that keeps a placement three times under a
# real X server (Xvfb) and window manager, and prints what the settings
# hold after each round: unchanged numbers mean no drift.
#   scripts/placement_roundtrip.sh [display] [window manager]
# Needs a build (make build); uses its own settings and data under /tmp.
set -eu
display=${1:-:21}
wm=${2:-openbox}
here=$(cd "$(dirname "$0")/.." && pwd)
probe=${PROBE:-$here/build/tests/tools/placement_probe}
[ -x "$probe" ] || { echo "build first: make build" >&2; exit 1; }
work=$(mktemp -d /tmp/vu-placement.XXXXXX)
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wmpid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
DISPLAY=$display "$wm" >/dev/null 2>&1 &
wmpid=$!
sleep 1
echo "window manager: $wm"
DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work \
  QT_QPA_PLATFORM=xcb "$probe"
