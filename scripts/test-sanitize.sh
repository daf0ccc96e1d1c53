#!/usr/bin/env bash
# The C++ tests once under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/
# (the window is not built there: its tests are the end-to-end ones).
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=build-sanitize
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVELNOR_BUILD_HOST=OFF -DVELNOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$DIR"
# Leaks are reported too; a report fails the test that caused it.
cd "$DIR" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2
