#!/usr/bin/env bash
# Long fuzzing runs, outside CI. Same targets and seeds as tests/suites/fuzz.sh.
#
#   scripts/fuzz-long.sh [SECONDS_EACH] [TARGET...]
#
# SECONDS_EACH defaults to 3600 (one hour per target). FUZZ_JOBS=N runs N
# jobs per target in parallel, FUZZ_PARALLEL=N that many targets at once.
# The grown corpora and any crashing input stay in $KOVATUNE_FUZZ_OUT
# (default build-fuzz/fuzz-out): rerun a crash with
#   build-fuzz/fuzz/fuzz_<target> <crash-file>
# and, once fixed, copy a small reproducer into fuzz/corpus/<target>/.
seconds=${1:-3600}
shift || true
exec "$(dirname "$0")/../fuzz/run-targets.sh" "$seconds" "$@"
