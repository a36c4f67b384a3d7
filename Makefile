# SPDX-License-Identifier: MIT
# The two commands of the README, over CMake:
#   make run    builds the demo program and its world, then runs the demo
#   make test   builds everything and runs the test suite through CTest
# and a few more:
#   make build          builds everything (programs, tests, benchmarks)
#   make install        installs into PREFIX (default /usr/local; DESTDIR stages it elsewhere)
#   make package        the Debian package (cpack -G DEB) in $(BUILD)/
#   make bench          release build, then the benchmarks (orb-bench)
#   make test-sanitize  the test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-threads   the frames drawn and the skip bounds built on several threads, under
#                       ThreadSanitizer
#   make fuzz           the libFuzzer targets, each for FUZZ_SECONDS (default 60)
#   make web            the web page: a static site in $(WEB)/site (emscripten; the world from $(BUILD))
#   make web-serve      serves that site on http://127.0.0.1:$(WEB_PORT)/
#   make test-web       the page in headless Chromium against the native demo's recorded frames
# Ninja is the generator when it is installed (scripts/install-deps.sh installs it); the output is kept
# to progress lines and errors.
BUILD    ?= build
RELEASE  ?= build-release
SANITIZE ?= build-sanitize
TSAN     ?= build-tsan
WEB      ?= build-web
WEB_PORT ?= 8000
PREFIX   ?= /usr/local
FUZZ_SECONDS ?= 60
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# Options of the demo for `make run`, e.g. ORB_ARGS="--headless --keys Esc,Y".
ORB_ARGS ?=
# Options of orb-bench for `make bench`, e.g. BENCH_ARGS=--summary-only (passed through the environment,
# so that filters with | or ( need no extra quoting).
export BENCH_ARGS

GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)

# configure-in FOLDER, CMAKE_OPTIONS: configures a build folder once (its generator stays); later
# builds re-run CMake by themselves when a CMakeLists.txt changes. The log is shown only on failure.
define configure-in
	@if [ ! -f $(1)/build.ninja ] && [ ! -f $(1)/Makefile ]; then \
		echo "Configuring $(1)/"; mkdir -p $(1); \
		cmake -S . -B $(1) $(GENERATOR) $(2) >$(1)/configure.log 2>&1 || { cat $(1)/configure.log; exit 1; }; \
	fi
endef

# build-in FOLDER, CMAKE_BUILD_OPTIONS: builds in a folder; make's own generator is told not to print
# "Entering directory" lines.
define build-in
	@cmake --build $(1) -j $(JOBS) $(2) $$([ -f $(1)/build.ninja ] || echo -- --no-print-directory)
endef

.PHONY: all deps configure build run test install package bench test-sanitize test-threads fuzz clean \
        web web-serve test-web

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	$(call configure-in,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)

build: configure
	$(call build-in,$(BUILD))

# Only what the demo needs: the program orb, and the demo world (which needs orb-mkworld).
run: configure
	$(call build-in,$(BUILD),--target orb orb_demo_world_file)
	@cd $(BUILD) && ./orb $(ORB_ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB

bench: deps
	$(call configure-in,$(RELEASE),-DCMAKE_BUILD_TYPE=Release -DORB_ASSERTIONS=OFF -DORB_BUILD_TESTS=OFF)
	$(call build-in,$(RELEASE))
	@if [ -x $(RELEASE)/orb-bench ]; then cd $(RELEASE) && ./orb-bench $$BENCH_ARGS; \
	else echo "Built the release programs; orb-bench needs Google Benchmark (libbenchmark-dev)."; fi

test-sanitize: deps
	$(call configure-in,$(SANITIZE),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=ON)
	$(call build-in,$(SANITIZE))
	@ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

# The threaded renderer's pool is made of std::threads, which ThreadSanitizer follows; any report fails
# the run.
test-threads: deps
	$(call configure-in,$(TSAN),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread)
	@cmake --build $(TSAN) -j $(JOBS) --target orb_render_frame_hash_tests orb_render_skip_bounds_tests orb_demo_world_file
	@TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN) --output-on-failure -R 'ThreadedFrame|SkipBoundsBuild'

# Built with Ninja in build-fuzz/ (scripts/fuzz.sh), with JOBS build jobs unless FUZZ_JOBS says otherwise.
fuzz: deps
	@FUZZ_JOBS=$${FUZZ_JOBS:-$(JOBS)} scripts/fuzz.sh $(FUZZ_SECONDS)

# The web page: the demo built with emscripten (emcmake) in its own folder, with none of the host's
# packages; the world is the native build's SWORLD1.DAT, gzipped. emcc's optimiser runs on node and
# needs Debian's node modules when another node comes first on the PATH.
web: configure
	@scripts/install-deps.sh web
	$(call build-in,$(BUILD),--target orb_demo_world_file)
	@if [ ! -f $(WEB)/build.ninja ] && [ ! -f $(WEB)/Makefile ]; then \
		echo "Configuring $(WEB)/"; mkdir -p $(WEB); \
		NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
			-DORB_ASSERTIONS=OFF -DORB_WEB_WORLD=$(abspath $(BUILD))/SWORLD1.DAT \
			>$(WEB)/configure.log 2>&1 || { cat $(WEB)/configure.log; exit 1; }; \
	fi
	@# The page takes this build's world, whatever world the folder was configured with before.
	@grep -qx 'ORB_WEB_WORLD:FILEPATH=$(abspath $(BUILD))/SWORLD1.DAT' $(WEB)/CMakeCache.txt || \
		NODE_PATH=/usr/share/nodejs cmake -DORB_WEB_WORLD=$(abspath $(BUILD))/SWORLD1.DAT $(WEB) >$(WEB)/configure.log 2>&1 || \
		{ cat $(WEB)/configure.log; exit 1; }
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB) -j $(JOBS) $$([ -f $(WEB)/build.ninja ] || echo -- --no-print-directory)

web-serve: web
	@node web/serve.mjs $(WEB)/site $(WEB_PORT)

# Needs the native orb (its recorded frames are what the page must draw) and npm's playwright-core,
# installed from web/package-lock.json into $(WEB)/node_modules (it drives Debian's chromium; no
# browser is downloaded).
test-web: web
	$(call build-in,$(BUILD),--target orb)
	@cp web/package.json web/package-lock.json $(WEB)/
	@cd $(WEB) && [ -d node_modules/playwright-core ] || PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent
	@node web/page_test.mjs --site $(WEB)/site --orb $(BUILD)/orb --world $(BUILD)/SWORLD1.DAT \
		--scratch $(WEB)/test-scratch --npm $(abspath $(WEB))

clean:
	@rm -rf $(BUILD) $(RELEASE) $(SANITIZE) $(WEB) build-fuzz
