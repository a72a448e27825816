#!/usr/bin/env bash
# The C++ unit tests again, built with clang, AddressSanitizer, LeakSanitizer
# and UndefinedBehaviorSanitizer, in the instrumented build folder they share
# with the fuzz targets (tests/lib/sanitize-build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${KOVATUNE_SANITIZE_BUILD_DIR:-${KOVATUNE_BUILD_DIR:-$here/build}-sanitize}
. "$here/tests/lib/sanitize-build.sh"
sanitize_configure "$here" "$dir"
cmake --build "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j2
