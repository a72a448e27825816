#!/usr/bin/env bash
# Gates every embedded PowerShell script (syntax, read-only, ASCII, leading
# newline, command-line length) after checking the gate on its own samples.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
gate="$here/tools/ps-gate"
if [ ! -d "$gate/node_modules/web-tree-sitter" ]; then
  (cd "$gate" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
fi
status=0
echo "--- gate self-test"
node --liftoff-only "$gate/selftest.mjs" || status=1
echo "--- embedded scripts"
node --liftoff-only "$gate/gate.mjs" "$here"/src/probes/scripts/*.ps1 || status=1
exit $status
