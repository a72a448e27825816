#!/usr/bin/env bash
# The C++ unit tests again, built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${KOVATUNE_BUILD_DIR:-$here/build}-sanitize
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVATUNE_WERROR=ON \
  -DKOVATUNE_SANITIZE=ON -DKOVATUNE_BUILD_APP=OFF -DKOVATUNE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j2
