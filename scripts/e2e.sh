#!/usr/bin/env bash
# End-to-end tests: the real window under Xvfb, driven by puppeteer-core.
set -euo pipefail
cd "$(dirname "$0")/.."
node --test --test-concurrency=1 e2e/
