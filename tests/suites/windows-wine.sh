#!/usr/bin/env bash
# Cross-builds the Windows executables with mingw-w64 (the app, the tools and
# the Wine-side checks) and runs the Windows layer's checks under Wine,
# headless, in a private prefix inside the build folder.
#
# Build folder: $KOVATUNE_WIN_BUILD_DIR, else "<the Linux build folder>-win".
# Every Wine program writes to a file there (logs/); this script prints them.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
win=${KOVATUNE_WIN_BUILD_DIR:-${KOVATUNE_BUILD_DIR:-$here/build}-win}
logs=$win/logs
wine_dir=$win/wine
run_wine=$here/cmake/windows/wine-run.sh
mkdir -p "$logs"
start=$SECONDS

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL [suite] $*"; }
finish() {
  echo "windows-wine: $passed passed, $failed failed ($((SECONDS - start)) s)"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}
abort() {
  fail "$1"
  [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 40 "$2"
  finish
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres x86_64-w64-mingw32-objdump wine wineserver icotool wrestool dpkg-source; do
  command -v "$tool" >/dev/null || abort "$tool is missing (scripts/apt-packages.txt lists its package)"
done

# 1-2. brotli and simdjson from Debian's source packages, cross-built once
# into a prefix (shared with scripts/release.sh).
. "$here/cmake/windows/cross-build.sh"
. "$here/tests/lib/process-tree.sh"
win_deps "$win" "$logs" || abort "$win_error" "$win_error_log"

# 3. The Wine session, before the build: the asset embedder runs under it.
trap '"$run_wine" "$wine_dir" --stop' EXIT
"$run_wine" "$wine_dir" --start

# The page the app embeds (scripts/test.sh has built it already).
if [ ! -f "$here/web/dist/index.html" ]; then
  echo "building the page"
  (cd "$here/web" && npm run --silent build) >"$logs/page.log" 2>&1 ||
    abort "building the page failed (scripts/setup.sh installs its packages)" "$logs/page.log"
fi

# 4. The cross build. No optimisation flags: these executables are checked,
# not shipped, and the machine is shared.
echo "cross-building the Windows executables"
win_configure "$win" "$win/main" "$logs/configure.log" -DKOVATUNE_WINE_TESTS=ON ||
  abort "$win_error" "$win_error_log"
ninja -C "$win/main" -j2 >"$logs/build.log" 2>&1 || abort "the cross build failed" "$logs/build.log"
echo "build done after $((SECONDS - start)) s"
# scripts/test.sh compiles ahead, beside other suites, and runs the checks later.
[ "${1:-}" = --build-only ] && exit 0

# The release check at the end builds the program again in release mode. All
# of that build but the page's embedding (which needs the Wine session the
# checks below hold) compiles meanwhile, at a lower priority, while the checks
# mostly wait on windows.
mode=${KOVATUNE_RELEASE_CHECK:-quick}
prepare_pid=
if [ "$mode" != 0 ]; then
  KOVATUNE_WIN_BUILD_DIR=$win KOVATUNE_RELEASE_PREPARE=1 KOVATUNE_RELEASE_DEB=0 \
    nice -n 10 "$here/scripts/release.sh" >"$logs/release-prepare.out" 2>&1 </dev/null &
  prepare_pid=$!
  trap '[ -z "$prepare_pid" ] || kill_tree "$prepare_pid"; "$run_wine" "$wine_dir" --stop' EXIT
fi

bin=$win/main/wine-tests
app=$win/main/src/host/app/kovatune-identificador.exe
to_windows() { printf 'Z:%s' "${1//\//\\}"; }

# Runs one check program; its output goes to a file, then to this log. The
# program's own "N passed, N failed" line is added to the totals.
run_check() {
  local name=$1
  shift
  local out=$logs/$name.out status line attempt
  # A program that printed nothing at all never got going (Wine, rarely,
  # fails a start on a busy machine): it gets one more start.
  for attempt in 1 2; do
    timeout -k 5 180 "$run_wine" "$wine_dir" "$@" >"$out" 2>"$logs/$name.err" </dev/null
    status=$?
    [ -s "$out" ] || [ "$attempt" -eq 2 ] || { echo "note [suite] $name printed nothing (exit $status), starting it again"; continue; }
    break
  done
  cat "$out"
  line=$(tr -d '\r' <"$out" | grep -E '^[a-z_]+: [0-9]+ passed, [0-9]+ failed$' | tail -n 1)
  if [ -z "$line" ]; then
    fail "$name ended without a summary (exit $status)"
    tail -n 20 "$logs/$name.err"
    return
  fi
  local p f
  p=$(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line")
  f=$(sed -E 's/.*, ([0-9]+) failed$/\1/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$status" -eq 0 ] || [ "$f" -gt 0 ] || fail "$name exited with $status"
}

reg() { "$run_wine" "$wine_dir" reg "$@" >>"$logs/reg.log" 2>&1 </dev/null; }
current_version='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion'

# 5. Process layer: quoting, search, limit, run_script with the fake interpreter.
run_check process "$bin/kovatune-process-checks.exe"

# 6. Links: both web handlers point at the logging program, so nothing opens.
logger="\"$(to_windows "$bin/kovatune-url-logger.exe")\" \"%1\""
for scheme in http https; do
  reg add "HKLM\\Software\\Classes\\$scheme\\shell\\open\\command" /ve /d "$logger" /f ||
    fail "registering the $scheme handler"
done
run_check open_url "$bin/kovatune-link-checks.exe"

# 7. sys_info fill-ins for each registry form of DisplayVersion, then without it.
for type in REG_SZ REG_EXPAND_SZ REG_MULTI_SZ; do
  reg add "$current_version" /v DisplayVersion /t "$type" /d 23H2 /f || fail "reg add $type"
  echo "-- DisplayVersion as $type"
  run_check "sys_info-$type" "$bin/kovatune-sysinfo-checks.exe" 23H2
done
reg delete "$current_version" /v DisplayVersion /f
run_check sys_info-absent "$bin/kovatune-sysinfo-checks.exe" absent

# 8. Live counters against the system's own figures.
run_check live_stats "$bin/kovatune-live-checks.exe"

# 9. Resources, as a resource tool lists them and as Windows reads them.
wrestool -l "$app" >"$logs/wrestool.txt" 2>&1
grep -q -- "--type=14 --name=32512 .*type=group_icon" "$logs/wrestool.txt" && pass ||
  fail "wrestool: icon group 32512"
[ "$(grep -c -- "--type=3 .*type=icon" "$logs/wrestool.txt")" -eq 7 ] && pass ||
  fail "wrestool: seven icon images"
grep -q -- "--type=16 --name=1 .*type=version" "$logs/wrestool.txt" && pass || fail "wrestool: version block"
grep -q -- "--type=24 --name=1 " "$logs/wrestool.txt" && pass || fail "wrestool: manifest (type 24, id 1)"
run_check app "$bin/kovatune-app-checks.exe" "$(to_windows "$app")"
# Starts on every Windows 10 that WebView2 serves: nothing newer than 1507 in
# the import tables.
"$here/tests/windows/import-check.sh" "$app" "$win/main/tools/probe/kovatune-probe.exe" \
  >"$logs/import-check.out" 2>&1
cat "$logs/import-check.out"
imports=$(grep -E '^import_check: [0-9]+ passed, [0-9]+ failed$' "$logs/import-check.out")
if [ -n "$imports" ]; then
  passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$imports")))
  failed=$((failed + $(sed -E 's/.*, ([0-9]+) failed$/\1/' <<<"$imports")))
else
  fail "import-check.sh ended without a summary"
fi

# 10. kovatune-probe.exe drives the command bridge as the page would. Away
# from the fake interpreter it meets Wine's PowerShell stub, which prints
# nothing: sys_info then carries the native fill alone.
probe=$win/main/tools/probe/kovatune-probe.exe
probe_check() {
  local name=$1 filter=$2 want_status=$3
  shift 3
  timeout -k 5 120 "$run_wine" "$wine_dir" "$probe" "$@" >"$logs/probe-$name.out" 2>"$logs/probe-$name.err" </dev/null
  local status=$?
  if [ "$status" -eq "$want_status" ] && tr -d '\r' <"$logs/probe-$name.$([ "$want_status" -eq 0 ] && echo out || echo err)" | $filter; then
    pass
  else
    fail "kovatune-probe $*: exit $status, $(head -c 300 "$logs/probe-$name.out" "$logs/probe-$name.err")"
  fi
}
json_has() { jq -e "$1" >/dev/null 2>&1; }
live_ok() { json_has '(keys | length) == 9 and (.cpu | type) == "number" and .discoLetra == "C:" and .ramTotalGB > 0'; }
sys_ok() { json_has '(.host | type) == "string" and (.ramTotal | endswith(" GB")) and .disco == [] and .rede == []'; }
refused_ok() { grep -qx 'link nao permitido'; }
probe_check live_stats live_ok 0 live_stats
probe_check sys_info sys_ok 0 sys_info
probe_check open_url refused_ok 1 open_url '{"url":"ftp://example.com"}'

# 11. The app itself, each group on an X display of its own (Xvfb +
# openbox) with the Wine session started on it: first without any runtime
# (Wine has none), then with the stand-in runtime the checks build.
# tests/windows/webview2-contract.md is what the shell and the stand-in agree on.
export KOVATUNE_WIN_MAIN=$win/main KOVATUNE_WINE_DIR=$wine_dir KOVATUNE_WIN_LOGS=$logs
for group in missing-runtime app-wine; do
  script=$here/tests/windows/$group.sh
  if [ ! -x "$script" ]; then
    fail "$script is missing or not executable"
    continue
  fi
  echo "-- $group"
  timeout -k 10 900 "$script" >"$logs/$group.out" 2>&1
  status=$?
  cat "$logs/$group.out"
  line=$(grep -E '^[a-z_]+: [0-9]+ passed, [0-9]+ failed' "$logs/$group.out" | tail -n 1)
  if [ -z "$line" ]; then
    fail "$group ended without a summary (exit $status)"
    continue
  fi
  p=$(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line")
  f=$(sed -E 's/.*, ([0-9]+) failed.*/\1/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$status" -eq 0 ] || [ "$f" -gt 0 ] || fail "$group exited with $status"
done

# 12. The scripts' saved outputs on the simulated PCs, played back to
# kovatune-probe.exe, answer as the Linux build answers the same bytes.
"$here/tests/windows/replay-check.sh" "$win/main" "$wine_dir" "${KOVATUNE_BUILD_DIR:-$here/build}" "$logs" \
  >"$logs/replay.out" 2>&1 </dev/null
cat "$logs/replay.out"
line=$(grep -E '^windows_replay: [0-9]+ passed, [0-9]+ failed$' "$logs/replay.out" | tail -n 1)
if [ -n "$line" ]; then
  passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line")))
  failed=$((failed + $(sed -E 's/.*, ([0-9]+) failed$/\1/' <<<"$line")))
else
  fail "replay-check.sh ended without a summary"
fi

# 13. The release: scripts/release.sh on this folder's dependencies and Wine
# prefix, signed with a throwaway certificate, and its executable through the
# window checks above (tests/release/release-check.sh). KOVATUNE_RELEASE_CHECK
# =full (scripts/release-check.sh) also builds the Debian package and a second
# release from nothing in another folder, compared byte for byte, and runs
# every window check on the release executable; =0 leaves the release out.
if [ "$mode" != 0 ]; then
  echo "-- release"
  # A failed preparation is only a note: the release check builds it all again
  # and reports what fails.
  if [ -n "$prepare_pid" ]; then
    restore_priority "$prepare_pid"
    wait "$prepare_pid" || { echo "note [release] compiling ahead failed:"; tail -n 20 "$logs/release-prepare.out"; }
    prepare_pid=
  fi
  args=("$win")
  [ "$mode" != full ] || args+=(full)
  timeout -k 10 7200 "$here/tests/release/release-check.sh" "${args[@]}" >"$logs/release.out" 2>&1 </dev/null
  cat "$logs/release.out"
  line=$(grep -E '^release: [0-9]+ passed, [0-9]+ failed' "$logs/release.out" | tail -n 1)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.*, ([0-9]+) failed.*/\1/' <<<"$line")))
  else
    fail "release-check.sh ended without a summary"
  fi
else
  echo "-- release: not checked (KOVATUNE_RELEASE_CHECK=0)"
fi

finish
