#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own build
# folder and runs each one for SECONDS_EACH seconds from its committed seed
# corpus. New inputs found go to a scratch corpus, never into the repository;
# a crashing input is kept and its path printed.
#
#   fuzz/run-targets.sh SECONDS_EACH [TARGET...]
#
# Environment: KOVATUNE_FUZZ_BUILD_DIR (default <repo>/build-fuzz),
# KOVATUNE_FUZZ_OUT (where crashes and the grown corpora go; default a
# folder under the build folder), FUZZ_JOBS (parallel jobs per target, 1).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: run-targets.sh SECONDS_EACH [TARGET...]}
shift
build=${KOVATUNE_FUZZ_BUILD_DIR:-$root/build-fuzz}
out=${KOVATUNE_FUZZ_OUT:-$build/out}
all=(script_output asset_path page_message bridge_request link command_line json_records)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs clang)"; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
failed=0
for t in "${targets[@]}"; do
  # One target at a time, so that code one target reuses failing to build
  # with clang does not hide the others.
  if ! ninja -C "$build" -j2 "fuzz_$t" >"$build/fuzz-build-$t.log" 2>&1; then
    failed=$((failed + 1))
    printf 'FAIL %-15s does not build with clang:\n' "$t"
    grep -E 'FAILED|error' "$build/fuzz-build-$t.log" | head -6
    continue
  fi
  corpus=$out/corpus/$t
  crashes=$out/crashes/$t
  mkdir -p "$corpus" "$crashes"
  log=$out/$t.log
  start=$SECONDS
  # -timeout: one input taking this long is a hang; -rss_limit_mb bounds memory.
  # With several jobs libFuzzer writes fuzz-N.log files into the current
  # folder: run from the output folder.
  jobs=()
  [ "${FUZZ_JOBS:-1}" -gt 1 ] && jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  (cd "$out" && "$build/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 "${jobs[@]}" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "$root/fuzz/corpus/$t") >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  if [ $status -eq 0 ]; then
    printf 'ok   %-15s %3d s  %9s runs  cov %s\n' "$t" $((SECONDS - start)) "$runs" "${cov:-?}"
  else
    failed=$((failed + 1))
    printf 'FAIL %-15s (status %d) — log %s\n' "$t" $status "$log"
    grep -E 'ERROR|property failed|SUMMARY|Test unit written' "$log" | head -8
  fi
done
[ $failed -eq 0 ]
