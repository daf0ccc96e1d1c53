#!/usr/bin/env bash
# Builds the application's Debian package with CPack and the sync service's with its own script,
# and checks both with lintian (errors fail the build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls -t "$BUILD"/velnor_*.deb | head -1)
echo "[package] $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
BUILD="$BUILD" bash scripts/package-sync-server.sh
