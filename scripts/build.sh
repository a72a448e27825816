#!/usr/bin/env bash
# Builds the page, then the program with the page embedded. BUILD_DIR and
# extra CMake arguments may be given in the environment.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}

(cd "$here/web" && npm run --silent build)
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DKOVATUNE_WERROR=ON ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir"
