#!/usr/bin/env bash
# Gates every embedded PowerShell script with PowerShell's own parser: syntax
# and parameters Windows PowerShell 5.1 has, named encodings, JSON that is
# the same in 5.1 and 7, reading commands only, ASCII, leading newline and
# command-line length. The gate's self-test on its samples runs first.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
gate="$here/tools/ps-gate"

. "$here/tests/lib/pwsh.sh"
ensure_pwsh "$build" ps-gate || { echo "0 passed, 1 failed"; exit 1; }

status=0
echo "--- gate self-test"
"$pwsh" -NoProfile -NonInteractive -File "$gate/selftest.ps1" || status=1
echo "--- embedded scripts"
"$pwsh" -NoProfile -NonInteractive -File "$gate/gate.ps1" "$here"/src/probes/scripts/*.ps1 || status=1
exit $status
