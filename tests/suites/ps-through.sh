#!/usr/bin/env bash
# The whole program on the simulated Windows PCs: each script's real output
# (saved by ps-run.sh in <build>/ps-outputs/<pc>/<script>.json) goes through
# the command bodies and the bridge (kovatune-replay), then through the page's
# pure modules, and is compared with goldens written by hand
# (tests/through/pcs/<pc>.json).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
outputs="$build/ps-outputs"
answers="$build/ps-through"
replay="$build/tests/through/kovatune-replay"

fail() {
  echo "ps-through: $1"
  echo "0 passed, 1 failed"
  exit 1
}

# Run on its own, the suite first makes the outputs it reads.
if [ ! -d "$outputs" ]; then
  echo "--- no saved script outputs: running ps-run first"
  "$here/tests/suites/ps-run.sh" >/dev/null || true
fi
[ -d "$outputs" ] || fail "no script outputs in $outputs"
if [ ! -x "$replay" ]; then
  cmake --build "$build" --target kovatune-replay >/dev/null || fail "kovatune-replay does not build"
fi

rm -rf "$answers"
declare -A command_of=([inventory]=sys_info [games]=games_list [scan]=scan_pc [live_slow]=live_slow)
status=0
for dir in "$outputs"/*/; do
  pc=$(basename "$dir")
  mkdir -p "$answers/$pc"
  fill="$here/tests/through/pcs/$pc.fill.json"
  for script in inventory games scan live_slow; do
    output="$dir/$script.json"
    [ -e "$output" ] || continue
    command=${command_of[$script]}
    args=("$command" "$output")
    [ "$script" = inventory ] && [ -e "$fill" ] && args+=("$fill")
    if ! "$replay" "${args[@]}" >"$answers/$pc/$command.json" 2>"$answers/$pc/$command.stderr"; then
      echo "FAIL $pc/$command: kovatune-replay refused the output ($(cat "$answers/$pc/$command.stderr"))"
      status=1
    fi
  done
done

echo "--- page modules on the answers"
(cd "$here/web" && TZ=UTC KOVATUNE_THROUGH_DIR="$answers" npx vitest run --config ../tests/through/vitest.config.ts \
  --reporter=default --reporter=json --outputFile.json="$answers/vitest.json") || status=1
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  console.log(`${r.numPassedTests} passed, ${r.numFailedTests} failed`);
' "$answers/vitest.json" 2>/dev/null || echo "0 passed, 1 failed"
exit $status
