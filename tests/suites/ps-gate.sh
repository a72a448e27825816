#!/usr/bin/env bash
# Gates every embedded PowerShell script with PowerShell's own parser: syntax
# and parameters Windows PowerShell 5.1 has, named encodings, JSON that is
# the same in 5.1 and 7, reading commands only, ASCII, leading newline and
# command-line length. The gate's self-test on its samples runs first.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
pwsh_dir="$build/pwsh"
pwsh="$pwsh_dir/pwsh"
gate="$here/tools/ps-gate"

if [ ! -x "$pwsh" ]; then
  if ! command -v dotnet >/dev/null; then
    echo "ps-gate: the .NET SDK (dotnet) is missing; it is needed to install PowerShell 7 for the gate"
    echo "0 passed, 1 failed"
    exit 1
  fi
  echo "--- installing PowerShell 7.6.9 into $pwsh_dir"
  mkdir -p "$build"
  if ! dotnet tool install --tool-path "$pwsh_dir" PowerShell --version 7.6.9 >"$build/pwsh-install-gate.log" 2>&1 || [ ! -x "$pwsh" ]; then
    cat "$build/pwsh-install-gate.log"
    echo "ps-gate: PowerShell 7 could not be installed"
    echo "0 passed, 1 failed"
    exit 1
  fi
fi
export DOTNET_CLI_TELEMETRY_OPTOUT=1 POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off

status=0
echo "--- gate self-test"
"$pwsh" -NoProfile -NonInteractive -File "$gate/selftest.ps1" || status=1
echo "--- embedded scripts"
"$pwsh" -NoProfile -NonInteractive -File "$gate/gate.ps1" "$here"/src/probes/scripts/*.ps1 || status=1
exit $status
