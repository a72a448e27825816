#!/usr/bin/env bash
# What the idle dashboard costs Chromium's renderer main thread: paints,
# layouts and style passes per second and busy milliseconds per second over
# a devtools timeline trace, at 1440x900 and 1100x680, with the animations
# that run and the properties they move. Builds the page first when needed.
#
#   bench/page-trace/run.sh                      # 10 s trace per size
#   SECONDS_PER_SIZE=30 bench/page-trace/run.sh
#   DIST=/path/to/built/page bench/page-trace/run.sh   # another build of the page
#   bench/page-trace/run.sh --reduced            # with reduced motion requested
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
DIST=${DIST:-$here/web/dist}
if [ "$DIST" = "$here/web/dist" ] && { [ ! -f "$DIST/index.html" ] ||
  [ -n "$(find "$here/web/src" "$here/web/index.html" -newer "$DIST/index.html" -print -quit)" ]; }; then
  (cd "$here/web" && npm run --silent build >/dev/null)
fi
exec node "$here/bench/page-trace/trace.mjs" --dist "$DIST" --seconds "${SECONDS_PER_SIZE:-10}" "$@"
