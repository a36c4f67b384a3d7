# The two commands of the README, over CMake:
#   make run   builds everything and runs the demo
#   make test  builds everything and runs the test suite through CTest
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test clean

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

clean:
	@rm -rf $(BUILD)
