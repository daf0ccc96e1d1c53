# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: setup configure build run test test-cpp test-page test-e2e test-e2e-repeat bench bench-sync-load screenshots package clean
.PHONY: test-crash fuzz test-sanitize test-fresh-debian test-sync-lb

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

test-cpp: build
	@cd $(BUILD) && ctest --output-on-failure

test-page: setup
	@npx vitest run

test-e2e: build
	@bash scripts/e2e.sh

# The end-to-end suite ten times in a row (RUNS=n to change); long, so never part of `make test`.
test-e2e-repeat: build
	@bash scripts/e2e-repeat.sh

bench: build
	@bash scripts/bench.sh

# 50 simulated devices in 10 accounts for 60 s against two sync service instances on one
# PostgreSQL (about two minutes in all).
bench-sync-load: build
	@$(BUILD)/bin/velnor_sync_bench --load 60

# The sync service behind HAProxy with TLS, two instances on one PostgreSQL, under the load of 50
# devices: one instance killed with SIGKILL and started again, then PostgreSQL restarted; nothing
# acknowledged may be lost (LB_SECONDS, 45). Then the figures straight to one instance against
# through HAProxy. About two minutes; never part of `make test`.
test-sync-lb: build
	@node bench/server/sync_lb.mjs

screenshots: build
	@bash scripts/screenshots.sh

# A Debian package under build/, checked with lintian.
package: build
	@bash scripts/package.sh

# The crash test 100 times: the program killed at random moments while text is typed and saved.
test-crash: build
	@CRASH_RUNS=$${CRASH_RUNS:-100} node --test e2e/crash.test.mjs

# Each libFuzzer target for FUZZ_SECONDS (600) from its seed corpus in fuzz/corpus/, built with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
fuzz: setup
	@bash scripts/fuzz.sh

# The C++ tests once under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
test-sanitize: setup
	@bash scripts/test-sanitize.sh

# make test in a fresh Debian 12 root (debootstrap) with the distribution's Node only: long, and
# never part of `make test`.
test-fresh-debian:
	@bash scripts/fresh-debian.sh

clean:
	rm -rf $(BUILD) build-fuzz build-sanitize build-fresh page/dist
