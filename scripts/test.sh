#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
# the C++ unit tests (ctest), the page's unit tests (vitest) and each
# executable script in tests/suites/ (script gates, end-to-end runs, ...).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export KOVATUNE_BUILD_DIR=${BUILD_DIR:-$here/build}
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
# The short soak spends its two minutes sampling an idle app; it runs beside
# fuzzing and the sanitizer suite, which share one clang build and start
# neither an app nor a display, and its output follows theirs.
soak_log=$(mktemp)
soak_pid=
for suite in "$here"/tests/suites/*.sh; do
  [ -x "$suite" ] || continue
  name=$(basename "$suite" .sh)
  case $name in
    soak-short | sanitizers) continue ;;
    fuzz)
      if [ -x "$here/tests/suites/soak-short.sh" ]; then
        soak_start=$SECONDS
        "$here/tests/suites/soak-short.sh" >"$soak_log" 2>&1 &
        soak_pid=$!
      fi
      run_suite fuzz "$suite"
      [ -x "$here/tests/suites/sanitizers.sh" ] && run_suite sanitizers "$here/tests/suites/sanitizers.sh"
      if [ -n "$soak_pid" ]; then
        wait "$soak_pid"
        soak_status=$?
        run_suite soak-short bash -c 'cat "$1"; exit "$2"' _ "$soak_log" "$soak_status"
        echo "(soak-short ran beside them: $((SECONDS - soak_start)) s in all)"
      fi
      ;;
    *) run_suite "$name" "$suite" ;;
  esac
done
rm -f "$soak_log"

[ ${#failures[@]} -eq 0 ] || printf 'failed suite: %s\n' "${failures[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
