#!/usr/bin/env bash
# Every test: C++ unit and integration (CTest), page unit (Vitest), end-to-end in the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
status=0
echo "== checks"
# The page's types and the way its folders import, and the C++ layout against .clang-format.
npx tsc --noEmit -p . || status=1
node scripts/check-imports.mjs || status=1
bash scripts/check-format.sh || status=1
echo "== C++ tests"
(cd "$BUILD" && ctest --output-on-failure -j2) || status=1
echo "== page tests"
npx vitest run || status=1
echo "== end-to-end tests"
bash scripts/e2e.sh || status=1
exit $status
