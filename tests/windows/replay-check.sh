#!/usr/bin/env bash
# The Windows build on the same bytes as the Linux build: each script output
# saved by tests/suites/ps-run.sh on the simulated PCs is played back by the
# fake powershell.exe, kovatune-probe.exe answers the command under Wine, and
# the answer must equal kovatune-replay's on Linux. The inventory's native
# fill-ins (computer name, memory) come from Wine itself there, so a member
# the script left out only has to be filled with text on the Windows side.
#   replay-check.sh <cross build folder> <wine dir> <Linux build folder> <log folder>
# Prints one line per answer and "windows_replay: N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
win_main=$1
wine_dir=$2
build=$3
logs=$4
run_wine=$here/cmake/windows/wine-run.sh
outputs=$build/ps-outputs
replay=$build/tests/through/kovatune-replay
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   $1"; }
bad() { failed=$((failed + 1)); echo "FAIL $1"; }
finish() {
  echo "windows_replay: $passed passed, $failed failed"
  exit 0
}

if [ ! -d "$outputs" ] || [ ! -x "$replay" ]; then
  bad "no saved script outputs or no kovatune-replay in $build (tests/suites/ps-run.sh and the Linux build make them)"
  finish
fi

# The probe beside the fake interpreter, so the bare-name search finds it first.
dir=$win_main/wine-replay
mkdir -p "$dir"
cp "$win_main/tools/probe/kovatune-probe.exe" "$win_main/wine-tests/powershell.exe" "$dir/" || {
  bad "kovatune-probe.exe or the fake powershell.exe is missing in $win_main"
  finish
}
# Without a DisplayVersion value the feature-update fill-in stays away on both sides.
"$run_wine" "$wine_dir" reg delete 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion' /v DisplayVersion /f \
  >/dev/null 2>&1 </dev/null

declare -A command_of=([inventory]=sys_info [games]=games_list [scan]=scan_pc [live_slow]=live_slow)
for pc_dir in "$outputs"/*/; do
  pc=$(basename "$pc_dir")
  for script in inventory games scan live_slow; do
    output=$pc_dir/$script.json
    [ -e "$output" ] || continue
    command=${command_of[$script]}
    name=$pc/$command
    linux=$logs/replay-$pc-$command.linux.json
    windows=$logs/replay-$pc-$command.wine.json
    if ! "$replay" "$command" "$output" >"$linux" 2>&1; then
      bad "$name: kovatune-replay failed: $(head -c 200 "$linux")"
      continue
    fi
    # A Linux SIGSEGV with nothing written is Wine's own loader failing to
    # start the process (seen now and then on a loaded machine); a crash of
    # the program itself is a Windows exception, reported on stderr. That
    # one case is tried again, once.
    for attempt in 1 2; do
      KOVATUNE_FAKE_PS=bytes KOVATUNE_FAKE_PS_OUT=$(od -An -v -tx1 "$output" | tr -d ' \n') \
        timeout -k 5 120 "$run_wine" "$wine_dir" "$dir/kovatune-probe.exe" "$command" \
        >"$windows" 2>"$logs/replay-$pc-$command.wine.err" </dev/null
      status=$?
      [ "$status" -eq 139 ] && [ "$attempt" -eq 1 ] && ! [ -s "$windows" ] &&
        ! [ -s "$logs/replay-$pc-$command.wine.err" ] || break
      echo "note [$name] Wine's loader died (SIGSEGV) before the program ran; once more"
    done
    if [ "$status" -ne 0 ]; then
      bad "$name: kovatune-probe.exe exited with $status: $(head -c 200 "$logs/replay-$pc-$command.wine.err")"
      continue
    fi
    if verdict=$(node -e '
      const fs = require("fs");
      const [linux, wine, command] = process.argv.slice(1);
      const a = JSON.parse(fs.readFileSync(linux, "utf8"));
      const b = JSON.parse(fs.readFileSync(wine, "utf8"));
      if (command === "sys_info" && a && b) {
        for (const key of ["host", "ramTotal"]) {
          if (a[key] === null && typeof b[key] === "string" && b[key] !== "") delete a[key], delete b[key];
        }
      }
      const canon = (v) => JSON.stringify(v, (k, x) =>
        x && typeof x === "object" && !Array.isArray(x) ? Object.fromEntries(Object.entries(x).sort()) : x);
      if (canon(a) !== canon(b)) { console.log(canon(a).slice(0, 300) + " <> " + canon(b).slice(0, 300)); process.exit(1); }
    ' "$linux" "$windows" "$command" 2>&1); then
      ok "$name"
    else
      bad "$name: the answers differ: $verdict"
    fi
  done
done
finish
