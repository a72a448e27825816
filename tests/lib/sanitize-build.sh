# Sourced by tests/suites/sanitizers.sh and fuzz/run-targets.sh: one build
# with clang, AddressSanitizer + UndefinedBehaviorSanitizer and libFuzzer's
# coverage, holding both the unit tests and the fuzz targets, so that the two
# suites compile the code once between them.
# sanitize_configure REPO BUILD-DIR: configures BUILD-DIR (quietly, log in
# BUILD-DIR/configure.log); returns non-zero, the log printed, on failure.
sanitize_configure() {
  local repo=$1 dir=$2
  command -v clang++ >/dev/null || { echo "clang++ is missing (scripts/setup.sh installs clang)"; return 1; }
  # A folder configured earlier with another compiler starts again.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  mkdir -p "$dir"
  # Warnings fail the main build (gcc, -DKOVATUNE_WERROR=ON); here they are
  # shown but do not stop the runtime checks this build is for.
  CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKOVATUNE_WERROR=OFF -DKOVATUNE_SANITIZE=ON -DKOVATUNE_FUZZ=ON -DKOVATUNE_BUILD_APP=OFF \
    -DKOVATUNE_BUILD_BENCHMARKS=OFF >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}
