#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit and module tests, the real-host
# test in Ardour, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# the concurrency tests under ThreadSanitizer. Installs missing Debian packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh" --tests

echo "== build and test (release)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_BENCH=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELMOR_BUILD_PLUGIN=OFF -DVELMOR_SANITIZE=address,undefined
cmake --build "$root/build-asan" -j "$jobs"
ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure -L 'unit|concurrency'

echo "== concurrency tests under ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELMOR_BUILD_PLUGIN=OFF -DVELMOR_SANITIZE=thread
cmake --build "$root/build-tsan" -j "$jobs"
ctest --test-dir "$root/build-tsan" -j "$jobs" --output-on-failure -L concurrency

echo "== benchmark smoke runs (figures only; full runs: build/bench/velmor_convolver_bench, velmor_simulation_bench)"
"$root/build/bench/velmor_convolver_bench" --quick | tail -n 25
"$root/build/bench/velmor_simulation_bench" --quick | tail -n 30
