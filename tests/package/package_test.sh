#!/usr/bin/env bash
# The package as a distribution and a till technician meet it: lintian has
# nothing to say, the files, modes and control fields are right, the
# programs are stripped with their symbols in the debug package, and it
# installs, upgrades, removes and purges cleanly in a throwaway root (an
# overlay of / in a private mount namespace; the machine is not touched).
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed"

# Makes both packages; lintian fails it on any error or warning.
mapfile -t made < <(bash "$src/scripts/package.sh" "$build")
deb=${made[0]} ddeb=${made[1]}
echo "lintian: no errors or warnings on $(basename "$deb") and $(basename "$ddeb")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Files and their modes.
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
while read -r want; do
  grep -qxF -e "$want" <<<"$listing" || fail "the package lacks: $want"
done <<'LIST'
-rwxr-xr-x root/root ./usr/bin/kestora
-rwxr-xr-x root/root ./usr/bin/kestora-sim
-rw-r--r-- root/root ./usr/lib/systemd/system/kestora.service
-rw-r--r-- root/root ./usr/share/applications/kestora.desktop
-rw-r--r-- root/root ./usr/share/doc/kestora/Konfiguracija.dat.example
-rw-r--r-- root/root ./usr/share/doc/kestora/README.md
-rw-r--r-- root/root ./usr/share/doc/kestora/copyright
-rw-r--r-- root/root ./usr/share/doc/kestora/changelog.gz
-rw-r--r-- root/root ./usr/share/man/man1/kestora.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/kestora-sim.1.gz
LIST

# Stripped programs whose symbols the debug package holds by build id.
dpkg-deb -x "$deb" "$tmp/deb"
dpkg-deb -x "$ddeb" "$tmp/ddeb"
for program in kestora kestora-sim; do
  file "$tmp/deb/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
  id=$(readelf -n "$tmp/deb/usr/bin/$program" | sed -n 's/.*Build ID: //p')
  [ -f "$tmp/ddeb/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "the debug package has no symbols for $program (build id $id)"
done

# Control fields and maintainer scripts.
control=$(dpkg-deb -f "$deb")
grep -Eq '^Depends:.*(^|[ ,])adduser([ ,]|$)' <<<"$control" || fail "no dependency on adduser"
grep -q '^Maintainer: .*@.*\.' <<<"$control" || fail "no maintainer address"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no long description"
dpkg-deb -e "$deb" "$tmp/control"
for script in postinst prerm postrm; do
  [ -x "$tmp/control/$script" ] || fail "no executable $script"
  sh -n "$tmp/control/$script" || fail "$script does not parse"
done

# Install, upgrade, remove and purge in a throwaway root.
root_check() {
  set -euo pipefail
  in_root() { chroot "$tmp/root" "$@"; }
  mkdir "$tmp/upper" "$tmp/work" "$tmp/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$tmp/upper,workdir=$tmp/work" "$tmp/root"
  mount -t proc proc "$tmp/root/proc"
  cp "$deb" "$tmp/root/tmp/kestora.deb"
  in_root getent passwd kestora >/dev/null && fail "the throwaway root already has a user kestora"

  in_root dpkg -i /tmp/kestora.deb >/dev/null
  [ "$(in_root kestora --version)" = "kestora $(dpkg-deb -f "$deb" Version)" ] || fail "kestora --version"
  in_root id -nG kestora | grep -qw dialout || fail "kestora is not in dialout"
  [ "$(in_root stat -c '%U:%G %a' /var/lib/kestora)" = "kestora:kestora 750" ] || fail "/var/lib/kestora"
  [ ! -e "$tmp/root/etc/systemd/system/multi-user.target.wants/kestora.service" ] ||
    fail "the service was enabled before it was configured"
  echo "installed: user kestora in dialout, /var/lib/kestora 750, service not enabled"

  echo Model=1 >"$tmp/root/var/lib/kestora/Konfiguracija.dat"
  in_root dpkg -i /tmp/kestora.deb >/dev/null
  [ -f "$tmp/root/var/lib/kestora/Konfiguracija.dat" ] || fail "an upgrade lost the configuration"

  in_root dpkg -r kestora >/dev/null
  [ ! -e "$tmp/root/usr/bin/kestora" ] || fail "remove left /usr/bin/kestora"
  in_root getent passwd kestora >/dev/null || fail "remove took the user away"
  [ -f "$tmp/root/var/lib/kestora/Konfiguracija.dat" ] || fail "remove took the configuration away"
  echo "removed: the programs are gone, the user and /var/lib/kestora stay"

  in_root dpkg -P kestora >/dev/null
  ! in_root getent passwd kestora >/dev/null || fail "purge left the user kestora"
  ! in_root getent group kestora >/dev/null || fail "purge left the group kestora"
  [ ! -e "$tmp/root/var/lib/kestora" ] || fail "purge left /var/lib/kestora"
  ! in_root dpkg -s kestora >/dev/null 2>&1 || fail "purge left the package known to dpkg"
  echo "purged: no user, no group, no /var/lib/kestora"
}
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  export -f root_check fail
  export tmp deb
  unshare -m bash -c root_check
else
  echo "install, remove and purge not tried: needs root and a private mount namespace"
fi
echo "package checks passed"
