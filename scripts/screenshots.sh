#!/usr/bin/env bash
# Saves PNGs of the main screens in the three themes under build/screens/.
set -euo pipefail
cd "$(dirname "$0")/.."
node e2e/screenshots.mjs "$@"
