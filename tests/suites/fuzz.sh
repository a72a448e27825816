#!/usr/bin/env bash
# Bounded fuzzing of the code that reads untrusted text (script output,
# asset paths, page messages, bridge requests, links, command-line quoting,
# launcher JSON): every committed seed, then 20 s per target, two targets at
# a time, in the instrumented build shared with tests/suites/sanitizers.sh.
# Longer runs: scripts/fuzz-long.sh.
here=$(cd "$(dirname "$0")/../.." && pwd)
export KOVATUNE_FUZZ_BUILD_DIR=${KOVATUNE_SANITIZE_BUILD_DIR:-${KOVATUNE_BUILD_DIR:-$here/build}-sanitize}
export FUZZ_PARALLEL=${FUZZ_PARALLEL:-2}
exec "$here/fuzz/run-targets.sh" "${FUZZ_SECONDS:-20}"
