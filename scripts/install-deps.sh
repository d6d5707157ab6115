#!/usr/bin/env bash
# Installs what building Kestora needs on Debian 12, as root or through sudo.
set -euo pipefail
packages=(libbenchmark-dev fonts-dejavu-core qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver python3-selenium libsqlite3-dev libgtest-dev cmake ninja-build g++ prometheus lintian file binutils dpkg-dev)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
((${#missing[@]})) || exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
