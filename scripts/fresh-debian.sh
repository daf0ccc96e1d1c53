#!/usr/bin/env bash
# `make test-fresh-debian`: shows that the README's commands pass on a fresh Debian 12 whose only
# Node is the distribution's. Builds a Debian 12 root with debootstrap (Debian's own mirror, its
# default), copies the project and this machine's certificate authorities in (so the package
# registries answer behind a proxy that re-signs), and runs there, as root, exactly what the
# README asks of a newcomer: `apt-get install make`, then `make test`. Needs root, the network to
# the package registries, and about 10 GB under build-fresh/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "[fresh-debian] run as root (debootstrap and chroot)"; exit 1; }
ROOT=${FRESH_ROOT:-$PWD/build-fresh/root}
command -v debootstrap >/dev/null || { apt-get update -qq; DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; }

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  echo "[fresh-debian] debootstrap bookworm into $ROOT"
  mkdir -p "$ROOT"
  debootstrap --variant=minbase bookworm "$ROOT" >/dev/null
fi
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
mkdir -p "$ROOT/usr/local/share/ca-certificates" "$ROOT/etc/ssl/certs"
cp -a /etc/ssl/certs/. "$ROOT/etc/ssl/certs/"
cp -a /usr/local/share/ca-certificates/. "$ROOT/usr/local/share/ca-certificates/" 2>/dev/null || true

# A fresh copy of the committed project, as a newcomer's clone would be.
rm -rf "$ROOT/velnor"
git clone -q . "$ROOT/velnor"

mounts=(proc sys dev dev/pts dev/shm)
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "$ROOT/${mounts[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
mount -t proc proc "$ROOT/proc"
mount --rbind /sys "$ROOT/sys"
mount --rbind /dev "$ROOT/dev"
mount -t devpts devpts "$ROOT/dev/pts" 2>/dev/null || true
mount -t tmpfs tmpfs "$ROOT/dev/shm"

echo "[fresh-debian] apt-get install make, then make test, inside the fresh root"
chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CI=true LANG=C.UTF-8 bash -c '
    set -euo pipefail
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make >/dev/null
    node --version 2>/dev/null || echo "(no Node yet: set-up installs the distribution'"'"'s)"
    cd /velnor && make test'
