#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the peers need.
# As root they are installed with apt-get; otherwise the one line to run is
# printed and the script fails, so `make` stops before building.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libxcb1-dev
  libicu-dev liblhasa-dev libisal-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic
  clang libclang-rt-14-dev
  lhasa 7zip libarchive-tools jlha-utils
  xvfb xdotool hyperfine
  python3
  dpkg-dev mandoc desktop-file-utils appstream bash-completion
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
