#!/usr/bin/env bash
# Benchmark figures (never part of pass or fail).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
source scripts/env.sh
if [ -x "$BUILD/bin/velnor_bench" ]; then "$BUILD/bin/velnor_bench" --benchmark_min_time=0.2; fi
if [ -x "$BUILD/bin/velnor_sync_bench" ]; then "$BUILD/bin/velnor_sync_bench"; fi
if [ -x "$BUILD/bin/velnor_sync_scale_bench" ]; then
  echo "== a new device's first sync at 0, 1, 3 and 10 million words"
  "$BUILD/bin/velnor_sync_scale_bench"
fi
if [ -x "$BUILD/bin/velnor-sync-server" ]; then
  echo "== bench/server/push_memory.mjs"
  node bench/server/push_memory.mjs 1000000 "$BUILD/bin/velnor-sync-server"
fi
# BASE_BUILD=dir (a build of another commit, e.g. from a `git worktree` of main) runs the sync cycle
# of both builds side by side, alternating, two rounds each, so the two are measured alike.
if [ -n "${BASE_BUILD:-}" ]; then
  for round in 1 2; do
    for b in "$BASE_BUILD" "$BUILD"; do
      echo "== bench/sync_cycle.mjs, $b, round $round"
      BUILD="$b" "${VELNOR_XVFB[@]}" node bench/sync_cycle.mjs
    done
  done
fi
for b in bench/*.mjs; do
  [ -e "$b" ] || continue
  echo "== $b"
  "${VELNOR_XVFB[@]}" node "$b"
done
