#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit and module tests, the real-host
# test in Ardour, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer, fuzzing and benchmark smoke runs. Installs
# missing Debian packages first.
# Usage: scripts/test.sh [all|release|asan|tsan|fuzz|bench]   (default all; bench needs the
# release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# The plug-in keeps FFTW wisdom under XDG_CACHE_HOME; tests, benchmarks and the fuzzer keep
# theirs in the build tree rather than in the user's cache.
export XDG_CACHE_HOME="$root/build/test-cache"

usage="usage: $0 [all|release|asan|tsan|fuzz|bench]"
stage=${1:-all}
case "$stage" in
  all|release|asan|tsan|fuzz|bench) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "$usage" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" --tests

stage_release() {
  echo "== build and test (release)"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_BENCH=ON
  cmake --build "$root/build" -j "$jobs"
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure
}

stage_asan() {
  echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DVELMOR_BUILD_PLUGIN=OFF -DVELMOR_SANITIZE=address,undefined
  cmake --build "$root/build-asan" -j "$jobs"
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure -L 'unit|concurrency|ui_scene'
}

stage_tsan() {
  echo "== concurrency tests under ThreadSanitizer"
  cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DVELMOR_BUILD_PLUGIN=OFF -DVELMOR_SANITIZE=thread
  cmake --build "$root/build-tsan" -j "$jobs"
  ctest --test-dir "$root/build-tsan" -j "$jobs" --output-on-failure -L concurrency
}

stage_fuzz() {
  echo "== fuzzing the scene state text (about a minute; libFuzzer with AddressSanitizer + UndefinedBehaviorSanitizer)"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMOR_BUILD_PLUGIN=OFF -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_FUZZ=ON -DVELMOR_SANITIZE=address,undefined
  cmake --build "$root/build-fuzz" -j "$jobs" --target velmor_controller_state_fuzz
  # New inputs go to a scratch directory: the kept corpus stays small.
  fuzz_scratch=$(mktemp -d)
  trap 'rm -rf "$fuzz_scratch"' EXIT
  mkdir "$fuzz_scratch/corpus"
  if ! "$root/build-fuzz/tests/fuzz/velmor_controller_state_fuzz" -max_total_time=60 -max_len=16384 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$fuzz_scratch/" -dict="$root/tests/fuzz/controller_state.dict" \
        "$fuzz_scratch/corpus" "$root/tests/fuzz/corpus" > "$fuzz_scratch/log" 2>&1; then
    tail -n 80 "$fuzz_scratch/log"
    echo "fuzzing found a fault; the failing input is printed above" >&2
    exit 1
  fi
  tail -n 12 "$fuzz_scratch/log"
}

stage_bench() {
  echo "== benchmark smoke runs (figures only; full runs: build/bench/velmor_convolver_bench, velmor_simulation_bench)"
  local bench
  for bench in velmor_convolver_bench velmor_simulation_bench; do
    if [ ! -x "$root/build/bench/$bench" ]; then
      echo "build/bench/$bench is missing: run '$0 release' first" >&2
      exit 1
    fi
  done
  "$root/build/bench/velmor_convolver_bench" --quick | tail -n 25
  "$root/build/bench/velmor_simulation_bench" --quick | tail -n 30
  "$root/build/bench/velmor_editor_bench" --quick
}

if [ "$stage" = all ]; then
  stage_release
  stage_asan
  stage_tsan
  stage_fuzz
  stage_bench
else
  "stage_$stage"
fi
