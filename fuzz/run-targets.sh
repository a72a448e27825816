#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one for
# SECONDS_EACH seconds from its committed seed corpus. New inputs found go to
# a scratch corpus, never into the repository; a crashing input is kept and
# its path printed.
#
#   fuzz/run-targets.sh SECONDS_EACH [TARGET...]
#
# Environment: KOVATUNE_FUZZ_BUILD_DIR (default <repo>/build-fuzz; the CI
# suite passes the instrumented folder it shares with the sanitizer suite),
# KOVATUNE_FUZZ_OUT (where crashes and the grown corpora go; default a folder
# under the build folder), FUZZ_PARALLEL (targets run at once, 1),
# FUZZ_JOBS (parallel jobs per target, 1).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: run-targets.sh SECONDS_EACH [TARGET...]}
shift
build=${KOVATUNE_FUZZ_BUILD_DIR:-$root/build-fuzz}
out=${KOVATUNE_FUZZ_OUT:-$build/fuzz-out}
parallel=${FUZZ_PARALLEL:-1}
all=(script_output asset_path page_message bridge_request link command_line json_records)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

. "$root/tests/lib/sanitize-build.sh"
sanitize_configure "$root" "$build" || { echo "fuzz: configuring $build failed"; exit 1; }
failed=0
built=()
for t in "${targets[@]}"; do
  # One target at a time, so that code one target reuses failing to build
  # with clang does not hide the others.
  if ninja -C "$build" -j2 "fuzz_$t" >"$build/fuzz-build-$t.log" 2>&1; then
    built+=("$t")
  else
    failed=$((failed + 1))
    printf 'FAIL %-15s does not build with clang:\n' "$t"
    grep -E 'FAILED|error' "$build/fuzz-build-$t.log" | head -6
  fi
done

# run_target NAME: one target's run; its report goes to $out/NAME.result.
run_target() {
  local t=$1 corpus=$out/corpus/$1 crashes=$out/crashes/$1 log=$out/$1.log start=$SECONDS
  mkdir -p "$corpus" "$crashes"
  # -timeout: one input taking this long is a hang; -rss_limit_mb bounds memory.
  # With several jobs libFuzzer writes fuzz-N.log files into the current
  # folder: run from a folder of the target's own.
  local jobs=()
  [ "${FUZZ_JOBS:-1}" -gt 1 ] && jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  mkdir -p "$out/run-$t"
  (cd "$out/run-$t" && "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 "${jobs[@]}" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "$root/fuzz/corpus/$t") >"$log" 2>&1
  local status=$?
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  if [ $status -eq 0 ]; then
    printf 'ok   %-15s %3d s  %9s runs  cov %s\n' "$t" $((SECONDS - start)) "$runs" "${cov:-?}"
  else
    printf 'FAIL %-15s (status %d) — log %s\n' "$t" $status "$log"
    grep -E 'ERROR|property failed|SUMMARY|Test unit written' "$log" | head -8
  fi >"$out/$t.result"
}

# At most $parallel targets at once; each waits for a free slot.
mkdir -p "$out"
for t in "${built[@]}"; do
  rm -f "$out/$t.result"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  run_target "$t" &
done
wait
for t in "${built[@]}"; do
  if [ -s "$out/$t.result" ]; then cat "$out/$t.result"; else echo "FAIL $t left no result"; failed=$((failed + 1)); fi
  grep -q '^FAIL' "$out/$t.result" 2>/dev/null && failed=$((failed + 1))
done
[ $failed -eq 0 ]
