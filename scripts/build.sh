#!/usr/bin/env bash
# Builds the page, then the program with the page embedded. BUILD_DIR and
# extra CMake arguments may be given in the environment.
#
#   scripts/build.sh              everything: the app, tools, tests, benchmarks
#                                 and the app's test build (with the page
#                                 automation the suites drive it through)
#   scripts/build.sh TARGET...    only those targets; a build folder set up
#                                 here for the first time leaves the tests and
#                                 benchmarks out, as their packages come only
#                                 with scripts/test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}

parts=()
if [ $# -eq 0 ]; then
  parts=(-DKOVATUNE_BUILD_TESTS=ON -DKOVATUNE_BUILD_BENCHMARKS=ON -DKOVATUNE_TEST_AUTOMATION=ON)
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  parts=(-DKOVATUNE_BUILD_TESTS=OFF -DKOVATUNE_BUILD_BENCHMARKS=OFF)
fi

for tool in cmake ninja c++ pkg-config npm; do
  command -v "$tool" >/dev/null || { echo "build: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

(cd "$here/web" && npm run --silent build)
# Line tables only (-g1): backtraces keep their files and lines, and the
# build is about a quarter faster than with full debug information, which
# only a debugger session needs (CMAKE_EXTRA_ARGS can
# ask for it: -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -g -DNDEBUG').
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -g1 -DNDEBUG' \
  -DKOVATUNE_WERROR=ON "${parts[@]}" ${CMAKE_EXTRA_ARGS:-} >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$build_dir"
else
  cmake --build "$build_dir" --target "$@"
fi
