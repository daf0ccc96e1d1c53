#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz/
# and runs each for FUZZ_SECONDS (default 600) from its seed corpus. New inputs go to a working
# corpus under build-fuzz/, never into the repository's seeds. Stops at the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=build-fuzz
SECONDS_EACH=${FUZZ_SECONDS:-600}
TARGETS=(scene_text cover_image backup_reader bridge_call sync_replies update_manifest minisign manuscript_import)
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DVELNOR_BUILD_HOST=OFF -DVELNOR_BUILD_TESTS=OFF -DVELNOR_BUILD_BENCH=OFF -DVELNOR_BUILD_FUZZ=ON >/dev/null
cmake --build "$DIR" --target "${TARGETS[@]/%/_fuzz}"
for t in "${TARGETS[@]}"; do
  work="$DIR/corpus/$t"
  mkdir -p "$work" "$DIR/findings"
  echo "== fuzzing $t for ${SECONDS_EACH}s"
  "$DIR/bin/${t}_fuzz" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$DIR/findings/$t-" -print_final_stats=1 "$work" "fuzz/corpus/$t"
done
