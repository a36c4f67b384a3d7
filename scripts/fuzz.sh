#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/fuzz.sh SECONDS: builds the libFuzzer targets in build-fuzz with clang-14 and runs each for
# SECONDS seconds with its corpus (the Makefile's `make fuzz` calls it with FUZZ_SECONDS).
#
#   orb_fuzz_world  world files: loader, table check, a walk of everything loaded, one drawn frame
#   orb_fuzz_bmp    BMP files: ReadBMP decoding and keeping RLE8, then every pixel accessor
#   orb_fuzz_vox    .vox models: the chunk reader, the scene graph and the placing of the voxels
#   orb_fuzz_scene  scene files: the TOML parser and the scene's checks
#   orb_fuzz_config the config file: the TOML reader and the settings' checks
#
# The build uses AddressSanitizer and UndefinedBehaviorSanitizer (ORB_SANITIZE) with libFuzzer's
# coverage on every library (-fsanitize=fuzzer-no-link). New corpus entries go to
# build-fuzz/corpus/<target>; the committed seeds (tests/fuzz/corpus/<target>, and tests/bmp/fixtures
# for BMP) are only read. A crash leaves its input in build-fuzz/artifacts/<target>/: minimise it
# (orb_fuzz_<target> -minimize_crash=1 -runs=100000 <input>) and commit it under
# tests/fuzz/regressions/<target>/, which orb_fuzz_regression_tests replays in every build.
#
# Environment: FUZZ_BUILD (build directory, default build-fuzz), FUZZ_JOBS (build jobs, default 8; make
# fuzz passes its JOBS), FUZZ_FORKS (parallel fuzzing processes per target, default 1), FUZZ_ARGS (more
# libFuzzer options).
# Exits non-zero when a target found a crash.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-8}
forks=${FUZZ_FORKS:-1}

for tool in clang-14 clang++-14; do
    if ! command -v "$tool" >/dev/null; then
        echo "fuzz.sh: $tool is missing (Debian packages clang-14 and libclang-rt-14-dev; scripts/install-deps.sh)" >&2
        exit 1
    fi
done

flags="-fsanitize=fuzzer-no-link"
# Ninja, as every other build folder of the Makefile uses when it is installed. A folder that an
# earlier run configured for make is configured afresh (CMake keeps a folder's first generator).
generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
    if [ -f "$build/CMakeCache.txt" ] && [ ! -f "$build/build.ninja" ]; then
        rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
    fi
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=ON -DORB_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target orb_fuzz_world orb_fuzz_bmp orb_fuzz_vox orb_fuzz_scene orb_fuzz_config -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in world bmp vox scene config; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    seeds=("$root/tests/fuzz/corpus/$target")
    [ "$target" = bmp ] && seeds+=("$root/tests/bmp/fixtures")
    options=(-max_total_time="$seconds" -timeout=20 -artifact_prefix="$artifacts/" -print_final_stats=1
             -dict="$root/tests/fuzz/$target.dict")
    [ "$forks" -gt 1 ] && options+=(-fork="$forks" -ignore_crashes=1)
    echo "### fuzzing orb_fuzz_$target for $seconds s"
    # shellcheck disable=SC2086
    if ! "$build/tests/fuzz/orb_fuzz_$target" "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "${seeds[@]}"; then
        echo "fuzz.sh: orb_fuzz_$target found a crash; its input is in $artifacts" >&2
        status=1
    fi
done
exit $status
