#!/usr/bin/env bash
# Starts Velnor; under a virtual display when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
exec "${VELNOR_XVFB[@]}" "${BUILD:-build}/bin/velnor" "$@"
