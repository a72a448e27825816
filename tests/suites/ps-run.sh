#!/usr/bin/env bash
# Runs the embedded PowerShell scripts for real, in PowerShell 7 on the
# simulated Windows PCs of tests/powershell/pcs, and compares each output
# with its hand-written golden record. Each script's raw output is kept in
# <build>/ps-outputs/<pc>/<script>.json for the checks that feed it through
# the rest of the program.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
harness="$here/tests/powershell"
out="$build/ps-outputs"

. "$here/tests/lib/pwsh.sh"
ensure_pwsh "$build" ps-run || { echo "ps-run: 0 passed, 1 failed"; exit 1; }

self_out="$build/ps-outputs-selftest"
rm -rf "$out" "$self_out"
# One PC, one script: the script's bytes as the program embeds them, run at
# the global scope the way `powershell -Command` runs them.
run_one() {
  local pc=$1 script=$2 dir=$3
  local name
  name=$(basename "$script" .ps1)
  mkdir -p "$dir"
  timeout 300 nice "$pwsh" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command \
    ". '$harness/run-script.ps1' -Pc '$pc' -Script '$script' -Calls '$dir/$name.calls.jsonl'" \
    >"$dir/$name.json" 2>"$dir/$name.stderr"
  echo $? >"$dir/$name.rc"
}
jobs_running=0
for pc in "$harness"/pcs/*/ "$harness"/selftest/*/; do
  pc=${pc%/}
  for golden in "$pc"/expected/*.json; do
    [ -e "$golden" ] || continue
    name=$(basename "$golden" .json)
    case $name in *.calls) continue ;; esac
    if [ -e "$here/src/probes/scripts/$name.ps1" ]; then
      run_one "$pc" "$here/src/probes/scripts/$name.ps1" "$out/$(basename "$pc")" &
    else
      run_one "$pc" "$harness/selftest/$name.ps1" "$self_out/$(basename "$pc")" &
    fi
    jobs_running=$((jobs_running + 1))
    if [ "$jobs_running" -ge 2 ]; then
      wait -n
      jobs_running=$((jobs_running - 1))
    fi
  done
done
wait
nice "$pwsh" -NoProfile -NonInteractive -Command \
  "& '$harness/check.ps1' -PcsDir '$harness/selftest','$harness/pcs' -OutDir '$self_out','$out'"
