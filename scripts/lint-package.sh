#!/usr/bin/env bash
# Runs lintian on the package `make deb` made; lintian is installed when
# missing and run as root, else the line to install it is printed.
#
#   scripts/lint-package.sh PACKAGE.deb
set -euo pipefail

if ! command -v lintian >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian
  else
    echo "Install lintian first: sudo apt-get install -y lintian" >&2
    exit 1
  fi
fi
lintian --fail-on error --info "$@"
