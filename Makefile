# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: setup configure build run test test-cpp test-page test-e2e bench screenshots package clean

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

bench: build
	@bash scripts/bench.sh

screenshots: build
	@bash scripts/screenshots.sh

# A Debian package under build/, checked with lintian.
package: build
	@bash scripts/package.sh

clean:
	rm -rf $(BUILD) page/dist
