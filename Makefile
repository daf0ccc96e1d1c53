# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: setup configure build run test test-cpp test-page test-e2e test-e2e-repeat bench bench-sync-load screenshots package clean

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

screenshots: build
	@bash scripts/screenshots.sh

# A Debian package under build/, checked with lintian.
package: build
	@bash scripts/package.sh

clean:
	rm -rf $(BUILD) page/dist
