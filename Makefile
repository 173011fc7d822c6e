# Quick start: `./play` and `./test` (they install make first), or `make play` and `make test`.
# Everything builds into build/ (the sanitizer build into build-asan/).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN ?= build-asan
FUZZ ?= build-fuzz
# Seconds per fuzzer: `make fuzz` runs each this long, `make test` briefly.
FUZZ_SECONDS ?= 600
FUZZ_BRIEF ?= 10
# Gestures of `make monkey`, split over three ads modes run side by side.
MONKEY_EVENTS ?= 100000
# Warnings fail the build in CI; elsewhere a newer compiler's new warning should not stop a player.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: setup configure build play test test-fast asan bench clean monkey fuzz fuzz-brief fuzz-run web web-serve web-test

setup:
	@tools/setup.sh

configure: setup
	@cmake --preset default -DTRICKBOX_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@tools/play.sh

# The whole suite, then the sanitizer build of it, then a short run of each fuzzer.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory asan
	@$(MAKE) --no-print-directory fuzz-brief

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

# MONKEY_EVENTS random gestures on the game: half with ads, a quarter with flaky ads, a quarter
# offline. A failure leaves its replay script in $(BUILD)/monkey/.
monkey: build
	@rm -rf $(BUILD)/monkey && mkdir -p $(BUILD)/monkey
	@cd $(BUILD)/monkey && \
	  ../trickbox --headless --monkey $$(($(MONKEY_EVENTS) / 2)) --seed 1 --data-dir ok --monkey-script ok-failure.json >ok.log 2>&1 & a=$$!; \
	  cd $(BUILD)/monkey && ../trickbox --headless --monkey $$(($(MONKEY_EVENTS) / 4)) --seed 2 --ads flaky --data-dir flaky --monkey-script flaky-failure.json >flaky.log 2>&1 & b=$$!; \
	  cd $(BUILD)/monkey && ../trickbox --headless --monkey $$(($(MONKEY_EVENTS) / 4)) --seed 3 --offline --data-dir offline --monkey-script offline-failure.json >offline.log 2>&1 & c=$$!; \
	  s=0; for p in $$a $$b $$c; do wait $$p || s=1; done; \
	  grep -h "^monkey:" $(BUILD)/monkey/ok.log $(BUILD)/monkey/flaky.log $(BUILD)/monkey/offline.log; exit $$s

# The fuzzers (clang, its own build in $(FUZZ)): each for FUZZ_SECONDS, side by side.
fuzz:
	@$(MAKE) --no-print-directory fuzz-run FUZZ_RUN=$(FUZZ_SECONDS)

# Part of `make test`: skipped, with a word, where clang cannot be installed.
fuzz-brief:
	@tools/setup-fuzz.sh || true
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz-run FUZZ_RUN=$(FUZZ_BRIEF); \
	  else echo "fuzz: clang++ not found, the fuzzers were not run"; fi

fuzz-run:
	@tools/setup-fuzz.sh
	@cmake --preset fuzz -DTRICKBOX_FUZZ_SECONDS=$(FUZZ_RUN) -DTRICKBOX_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)
	@cd $(FUZZ) && ctest --output-on-failure -j 4

# Start-up time and memory, the per-level frame table (every level's solution, entered by its
# button), each beside an empty scene as the floor; then the erase-mask micro-benchmarks.
bench: build
	@bench/startup.sh $(BUILD)/trickbox
	@$(BUILD)/bench_levels
	@$(BUILD)/bench_erase

# The game as a web page in $(WEB) (Debian's Emscripten). The libraries are built for the web
# once, from Debian's source packages, into the user's cache (tools/web-deps.sh); the emoji
# art the page carries comes from the desktop build's pack tool.
WEB ?= build-web
WEB_PORT ?= 8080
web: configure
	@tools/setup-web.sh
	@cmake --build $(BUILD) -j $(JOBS) --target trickbox_emoji_pack
	@mkdir -p $(WEB)
	@$(BUILD)/trickbox_emoji_pack $(WEB)/emoji-pack.json content game
	@prefix=$$(JOBS=$(JOBS) tools/web-deps.sh | tail -n 1) && \
	  export NODE_PATH=/usr/share/nodejs && \
	  emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release -DTRICKBOX_WERROR=$(WERROR) \
	    -DTRICKBOX_WEB_PREFIX="$$prefix" -DTRICKBOX_WEB_EMOJI="$(CURDIR)/$(WEB)/emoji-pack.json" >/dev/null && \
	  cmake --build $(WEB) -j $(JOBS)
	@echo "web: the page is in $(WEB)/ (index.html); make web-serve serves it"

# Builds the page and serves it on http://127.0.0.1:$(WEB_PORT)/ (WEB_HOST=0.0.0.0 for a phone on the network).
WEB_HOST ?= 127.0.0.1
web-serve: web
	@echo "web: serving $(WEB)/ on http://$(WEB_HOST):$(WEB_PORT)/"
	@python3 -m http.server $(WEB_PORT) --bind $(WEB_HOST) --directory $(WEB)

# The page in Debian's headless Chromium, driven as a phone would drive it (web/test/page_test.mjs):
# home page, level 1 by touch, won, next level, reload keeps the progress. Installs Chromium and
# the pinned puppeteer-core (npm) on first use; screenshots in $(WEB)-test/shots/.
web-test: web
	@tools/web-test-setup.sh $(WEB)-test
	@node $(WEB)-test/page_test.mjs $(WEB) $(WEB)-test/shots

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(WEB) $(WEB)-test
