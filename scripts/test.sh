#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
# the C++ unit tests (ctest), the page's unit tests (vitest) and each
# executable script in tests/suites/ (script gates, end-to-end runs, ...).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export KOVATUNE_BUILD_DIR=${BUILD_DIR:-$here/build}
. "$here/tests/lib/process-tree.sh"
"$here/scripts/setup.sh" test || exit 1

passed=0
failed=0
failures=()
run_suite() {
  local name=$1
  shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
  fi
}

# First, as a missing program fails suites much later: every program needed
# comes from a package the lists name (or one they Depend on).
run_suite "named packages" "$here/scripts/check-packages.sh"
start=$SECONDS
"$here/scripts/build.sh" || { echo "build failed"; echo "$passed passed, $((failed + 1)) failed"; exit 1; }
echo "=== build: $((SECONDS - start)) s"

run_suite "C++ unit tests" ctest --test-dir "$KOVATUNE_BUILD_DIR" --output-on-failure -j2
run_suite "page unit tests" bash -c "cd '$here/web' && npx vitest run"
# The suites that start the real app spend most of their time waiting for it
# (the short soak samples an idle app for two minutes), so they run one after
# another beside fuzzing and the sanitizer suite, which share one clang build
# and start neither an app nor a display; their output follows those two.
beside=(soak-short real-app app-e2e)
beside_dir=$(mktemp -d)
beside_pid=
ahead_log=$beside_dir/ahead.log
ahead_pid=
run_beside() {
  local name start status
  for name in "${beside[@]}"; do
    [ -x "$here/tests/suites/$name.sh" ] || continue
    start=$SECONDS
    "$here/tests/suites/$name.sh" >"$beside_dir/$name.log" 2>&1
    status=$?
    echo "$status $((SECONDS - start))" >"$beside_dir/$name.status"
  done
}
report_beside() {
  local name status seconds
  for name in "${beside[@]}"; do
    [ -x "$here/tests/suites/$name.sh" ] || continue
    status=1 seconds=0
    [ -f "$beside_dir/$name.status" ] && read -r status seconds <"$beside_dir/$name.status"
    run_suite "$name" bash -c 'cat "$1"; exit "$2"' _ "$beside_dir/$name.log" "$status"
    echo "($name ran beside them: $seconds s)"
  done
}
for suite in "$here"/tests/suites/*.sh; do
  [ -x "$suite" ] || continue
  name=$(basename "$suite" .sh)
  case " ${beside[*]} sanitizers " in *" $name "*) continue ;; esac
  if [ "$name" = fuzz ]; then
    beside_start=$SECONDS
    run_beside &
    beside_pid=$!
    run_suite fuzz "$suite"
    [ -x "$here/tests/suites/sanitizers.sh" ] && run_suite sanitizers "$here/tests/suites/sanitizers.sh"
    wait "$beside_pid"
    report_beside
    echo "(fuzz, sanitizers and the suites beside them: $((SECONDS - beside_start)) s in all)"
  elif [ "$name" = windows-wine ] && [ -n "$ahead_pid" ]; then
    restore_priority "$ahead_pid"
    wait "$ahead_pid"
    echo "(the Windows cross build ran ahead, beside the suites before: exit $?, $((SECONDS - ahead_start)) s)"
    sed 's/^/   ahead: /' "$ahead_log"
    run_suite "$name" "$suite"
  else
    run_suite "$name" "$suite"
    # The Windows suite's cross build needs both cores for minutes; the suites
    # between the probes' hostile cases and it (Chromium on the page, PowerShell)
    # leave about half of them idle, so it compiles beside them at a lower
    # priority and the suite then runs its checks on that build.
    if [ "$name" = hostile-probes ] && [ -x "$here/tests/suites/windows-wine.sh" ]; then
      ahead_start=$SECONDS
      nice -n 10 "$here/tests/suites/windows-wine.sh" --build-only >"$ahead_log" 2>&1 </dev/null &
      ahead_pid=$!
    fi
  fi
done
# Without fuzzing they run on their own.
if [ -z "$beside_pid" ]; then
  run_beside
  report_beside
fi
rm -rf "$beside_dir"

[ ${#failures[@]} -eq 0 ] || printf 'failed suite: %s\n' "${failures[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
