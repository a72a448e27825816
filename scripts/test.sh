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
for suite in "$here"/tests/suites/*.sh; do
  [ -x "$suite" ] || continue
  run_suite "$(basename "$suite" .sh)" "$suite"
done

[ ${#failures[@]} -eq 0 ] || printf 'failed suite: %s\n' "${failures[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
