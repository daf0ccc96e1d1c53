#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it with lintian (errors fail the build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls -t "$BUILD"/velnor_*.deb | head -1)
echo "[package] $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
