#!/usr/bin/env bash
# Makes the packages in a build folder (build/, built first, when none is
# given): kestora_<version>_amd64.deb and kestora-dbgsym_<version>_amd64.ddeb,
# then checks them with lintian when it is installed. CMake 3.25 writes the
# debug package's md5sums with absolute paths and gives it no documentation
# folder; both are mended here.
set -euo pipefail
if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/.."
  bash scripts/build.sh >/dev/null
  set -- build
fi
cd "$1"
rm -f kestora_*.deb kestora-dbgsym_*.ddeb
cpack -G DEB >/dev/null
deb=$(echo kestora_*.deb)
ddeb=$(echo kestora-dbgsym_*.ddeb)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -R "$ddeb" "$work/root"
find "$work/root/usr/lib/debug" -type f -exec chmod 0644 {} +
(cd "$work/root" && find usr -type f -exec md5sum {} + | sort -k 2 >DEBIAN/md5sums)
mkdir -p "$work/root/usr/share/doc"
ln -s kestora "$work/root/usr/share/doc/kestora-dbgsym"
dpkg-deb --root-owner-group -b "$work/root" "$ddeb" >/dev/null

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" "$ddeb"
fi
echo "$PWD/$deb"
echo "$PWD/$ddeb"
