#!/usr/bin/env bash
# Bounded fuzzing of the code that reads untrusted text (script output,
# asset paths, page messages, bridge requests, links, command-line quoting):
# 40 s per target, about 4 minutes in all. Longer runs: scripts/fuzz-long.sh.
exec "$(dirname "$0")/../../fuzz/run-targets.sh" "${FUZZ_SECONDS:-40}"
