# Sourced by tests/suites/windows-wine.sh and scripts/release.sh: what every
# Windows cross build needs before it compiles.
#
#   win_deps WIN LOGS
#       brotli and simdjson from Debian's source packages, cross-built once
#       into WIN/deps/prefix (sources and prefix are kept for the next run)
#   win_configure WIN BUILD_DIR LOG [CMAKE ARGS...]
#       configures BUILD_DIR with the mingw toolchain, that prefix, the page in
#       web/dist and Wine (the session of WIN/wine) as the emulator that runs
#       the build's own tools
#
# Both return 1 on failure with win_error (what failed) and win_error_log
# (the log to show).
win_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_error=
win_error_log=

win_fail() {
  win_error=$1
  win_error_log=${2:-}
  return 1
}

win_deps() {
  local win=$1 logs=$2
  local deps=$win/deps
  # Sources through a private apt configuration (nothing under /etc changes).
  if [ ! -f "$deps/src/.fetched" ]; then
    echo "fetching brotli and simdjson sources"
    local apt_dir=$deps/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
    echo 'deb-src http://deb.debian.org/debian bookworm main' >"$apt_dir/sources.list"
    local apt_opts=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
      -o APT::Sandbox::User=root)
    timeout 300 apt-get "${apt_opts[@]}" update >"$logs/fetch.log" 2>&1 ||
      { win_fail "apt-get update for the source lists failed" "$logs/fetch.log"; return; }
    (cd "$deps/src" && timeout 300 apt-get "${apt_opts[@]}" source brotli simdjson) >>"$logs/fetch.log" 2>&1 ||
      { win_fail "apt-get source brotli simdjson failed" "$logs/fetch.log"; return; }
    touch "$deps/src/.fetched"
  fi
  local brotli_src simdjson_src
  brotli_src=$(find "$deps/src" -maxdepth 1 -type d -name 'brotli-*' | head -n 1)
  simdjson_src=$(find "$deps/src" -maxdepth 1 -type d -name 'simdjson-*' | head -n 1)
  [ -n "$brotli_src" ] && [ -n "$simdjson_src" ] || { win_fail "unpacked sources not found in $deps/src"; return; }

  if [ ! -f "$deps/prefix/lib/libsimdjson.a" ] || [ ! -f "$deps/prefix/lib/libbrotlidec.a" ]; then
    echo "cross-building brotli and simdjson"
    { cmake -G Ninja -S "$win_here/cmake/windows/deps" -B "$deps/build" \
      -DCMAKE_TOOLCHAIN_FILE="$win_here/cmake/toolchain-mingw64.cmake" \
      -DBROTLI_SOURCE_DIR="$brotli_src" -DSIMDJSON_SOURCE_DIR="$simdjson_src" \
      -DCMAKE_INSTALL_PREFIX="$deps/prefix" >"$logs/deps.log" 2>&1 &&
      ninja -C "$deps/build" -j2 install >>"$logs/deps.log" 2>&1; } ||
      { win_fail "building the Windows dependencies failed" "$logs/deps.log"; return; }
  fi
  return 0
}

win_configure() {
  local win=$1 dir=$2 log=$3
  shift 3
  cmake -G Ninja -S "$win_here" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$win_here/cmake/toolchain-mingw64.cmake" \
    -DKOVATUNE_WINDOWS_DEPS="$win/deps/prefix" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$win_here/cmake/windows/wine-run.sh;$win/wine" \
    -DKOVATUNE_WEB_DIST="$win_here/web/dist" \
    -DKOVATUNE_BUILD_TESTS=OFF -DKOVATUNE_BUILD_BENCHMARKS=OFF -DKOVATUNE_WERROR=ON \
    "$@" >"$log" 2>&1 ||
    win_fail "configuring the cross build in $dir failed" "$log"
}
