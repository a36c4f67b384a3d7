# The two commands of the README, over CMake:
#   make run    builds everything and runs the demo
#   make test   builds everything and runs the test suite through CTest
# and a few more:
#   make bench          release build, then the benchmarks (orb-bench)
#   make test-sanitize  the test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   make fuzz           the libFuzzer targets, each for FUZZ_SECONDS (default 60)
BUILD    ?= build
RELEASE  ?= build-release
SANITIZE ?= build-sanitize
FUZZ_SECONDS ?= 60
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# Options of orb-bench for `make bench`, e.g. BENCH_ARGS=--summary-only (passed through the environment,
# so that filters with | or ( need no extra quoting).
export BENCH_ARGS

.PHONY: all deps configure build run test bench test-sanitize fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/orb ]; then cd $(BUILD) && ./orb; \
	else echo "Built everything; the demo program is not part of the build yet."; fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DORB_ASSERTIONS=OFF -DORB_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@if [ -x $(RELEASE)/orb-bench ]; then cd $(RELEASE) && ./orb-bench $$BENCH_ARGS; \
	else echo "Built the release programs; the benchmark program is not part of the build yet."; fi

test-sanitize: deps
	@cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

fuzz: deps
	@scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD) $(RELEASE) $(SANITIZE) build-fuzz
