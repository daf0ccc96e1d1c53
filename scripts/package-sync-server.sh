#!/usr/bin/env bash
# Builds the velnor-sync-server Debian package from the built program and packaging/sync-server/:
# the program, its systemd unit, its configuration file (a conffile) and the data folder; the
# maintainer scripts create the system user. Checked with lintian (errors fail the build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
src=packaging/sync-server
version=$(sed -n 's/^project(velnor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
pkg=velnor-sync-server

install -D -m 0755 "$BUILD/bin/velnor-sync-server" "$root/usr/bin/velnor-sync-server"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/velnor-sync-server"
install -D -m 0644 "$src/velnor-sync-server.service" "$root/usr/lib/systemd/system/velnor-sync-server.service"
install -D -m 0644 "$src/velnor-sync-server.conf" "$root/etc/velnor-sync-server/velnor-sync-server.conf"
install -d -m 0755 "$root/var/lib/velnor-sync-server"
install -d "$root/usr/share/man/man8"
gzip -9n <"$src/velnor-sync-server.8" >"$root/usr/share/man/man8/velnor-sync-server.8.gz"

doc=$root/usr/share/doc/$pkg
install -d "$doc"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Velnor"
  echo
  echo "Files: *"
  echo "Copyright: 2026 The Velnor authors"
  echo "License: Velnor"
  sed -e 's/^$/./' -e 's/^/ /' LICENSE
} >"$doc/copyright"
{
  echo "$pkg ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- Velnor maintainers <maintainers@velnor.app>  $(date -u -R)"
} | gzip -9n >"$doc/changelog.gz"

install -d "$root/DEBIAN"
for script in postinst prerm postrm; do install -m 0755 "$src/$script" "$root/DEBIAN/$script"; done
echo /etc/velnor-sync-server/velnor-sync-server.conf >"$root/DEBIAN/conffiles"

# The shared libraries the program links to, as Debian names them.
mkdir -p "$stage/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$pkg" "$pkg" >"$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O "root/usr/bin/velnor-sync-server" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: $pkg
Version: $version
Architecture: $arch
Maintainer: Velnor maintainers <maintainers@velnor.app>
Installed-Size: $size
Depends: adduser, $depends
Recommends: systemd
Suggests: postgresql-client
Section: net
Priority: optional
Homepage: https://velnor.app
Description: sync and account service for the Velnor writing application
 velnor-sync-server keeps the accounts of Velnor's writers and synchronises
 their libraries between their devices, on one SQLite file or on PostgreSQL
 shared by several instances. It runs as its own system user under systemd,
 configured in /etc/velnor-sync-server/, and offers an operator's commands
 to list, disable and delete accounts, print figures and back up its data.
CONTROL
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)

deb=$BUILD/${pkg}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "[package] $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
