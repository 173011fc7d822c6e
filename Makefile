# Quick start: `./play` and `./test` (they install make first), or `make play` and `make test`.
# Everything builds into build/ (the sanitizer build into build-asan/).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN ?= build-asan
# Warnings fail the build in CI; elsewhere a newer compiler's new warning should not stop a player.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: setup configure build play test test-fast asan bench clean

setup:
	@tools/setup.sh

configure: setup
	@cmake --preset default -DTRICKBOX_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@tools/play.sh

# The whole suite, then the sanitizer build of it.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory asan

test-fast: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The game killed with SIGKILL 200 times on one data folder; the store is checked after each kill.
.PHONY: killtest
killtest: build
	@$(BUILD)/trickbox_killtest --binary $(BUILD)/trickbox --kills 200

asan: setup
	@cmake --preset asan -DTRICKBOX_WERROR=$(WERROR) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS) --target trickbox_tests trickbox
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench_erase --benchmark_format=json

clean:
	rm -rf $(BUILD) $(ASAN)
