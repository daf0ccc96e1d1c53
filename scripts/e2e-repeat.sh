#!/usr/bin/env bash
# The whole end-to-end suite RUNS times in a row (10 by default), to catch tests that fail only
# now and then; prints the count of failed runs and fails when there is any.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
failed=0
for i in $(seq 1 "$runs"); do
  if bash scripts/e2e.sh >"${TMPDIR:-/tmp}/velnor-e2e-run-$i.log" 2>&1; then
    echo "[e2e-repeat] run $i of $runs: pass"
  else
    failed=$((failed + 1))
    echo "[e2e-repeat] run $i of $runs: FAIL (log: ${TMPDIR:-/tmp}/velnor-e2e-run-$i.log)"
  fi
done
echo "[e2e-repeat] $failed of $runs runs failed"
[ "$failed" -eq 0 ]
