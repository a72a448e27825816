#!/usr/bin/env bash
# Soak: the real app under Xvfb + openbox with its page polling as usual
# (live_stats every second, live_slow every five), sampled at a fixed
# interval: memory of the UI and web processes, open file descriptors,
# threads, child processes and zombies of the whole tree.
#
#   scripts/soak.sh [SECONDS] [INTERVAL] [WARM_UP] [WEB_LIMIT_MB]
#                                                  (default 1800 30 300 5)
#
# Memory is each process's own resident memory: RSS less its shared-memory
# pages. Those are the window's image buffers, shared with the X server and
# between the UI and web processes; they are sized by the window, not by
# time, and get touched in steps of several MB (a 1920x1080 frame is ~8 MB)
# whenever a larger region repaints. They are printed (shm_kb) but not judged.
#
# Passes when, after the warm-up, the UI process's own memory grows by at most
# 5 MB and the web processes' by at most WEB_LIMIT_MB, the descriptor and
# thread counts end no higher than their highest during the warm-up, and no
# zombie is ever seen. "End" and "after the warm-up" are the lowest of three
# samples, taken for the UI and the web processes apart and then added: the
# web process's collector swings its memory by several MB between samples, at
# other moments than the UI's allocator, so the floor of their sum would still
# carry one of the swings, while a leak raises the floor of the process that
# leaks. tests/suites/soak-short.sh runs a
# 2-minute variant; the page's script heap is still settling in its first
# minutes (it climbs a few MB and then holds for the rest of a 30-minute run),
# so that variant gives the web processes a limit that only a gross leak
# crosses, while the UI process, where the bridge and the probes run, keeps
# the 5 MB one. Samples are also written to $KOVATUNE_SOAK_OUT/soak.csv
# when that is set.
set -uo pipefail
. "$(dirname "$0")/../tests/e2e-real/lib.sh"
duration=${1:-1800}
interval=${2:-30}
warm_up=${3:-300}
limit_kb=$((5 * 1024))
web_limit_kb=$((${4:-5} * 1024))

rx_start_x
rx_start_app
rx_expect load-finished 60 >/dev/null || { echo "soak: the page did not load"; exit 1; }
rx_find_window || { echo "soak: no window"; exit 1; }
shown=$(rx_wait_dashboard)
[ -n "$shown" ] || { echo "soak: no dashboard"; exit 1; }
# From here on nothing drives the page: it polls by itself.

csv=${KOVATUNE_SOAK_OUT:+$KOVATUNE_SOAK_OUT/soak.csv}
[ -n "$csv" ] && { mkdir -p "$KOVATUNE_SOAK_OUT"; echo "t_s,own_ui_kb,own_web_kb,shm_kb,fds,threads,children,zombies" >"$csv"; }
printf '%6s %10s %11s %8s %5s %8s %9s %8s\n' t_s own_ui_kb own_web_kb shm_kb fds threads children zombies
samples=()
zombies_seen=0
start=$SECONDS
while :; do
  t=$((SECONDS - start))
  [ -e /proc/"$rx_app_pid"/status ] || { echo "soak: the app is gone after $t s"; exit 1; }
  ui=0 web=0 shm=0 fds=0 threads=0 children=0 zombies=0
  for pid in $(rx_descendants "$rx_app_pid"); do
    read -r rss shmem nthreads state < <(awk '/^VmRSS:/ {r = $2} /^RssShmem:/ {s = $2}
      /^Threads:/ {n = $2} /^State:/ {z = $2} END {print r + 0, s + 0, n + 0, z}' /proc/"$pid"/status 2>/dev/null)
    if [ "$pid" = "$rx_app_pid" ]; then
      ui=$((rss - shmem))
    else
      web=$((web + rss - shmem))
      children=$((children + 1))
    fi
    shm=$((shm + shmem))
    fds=$((fds + $(ls /proc/"$pid"/fd 2>/dev/null | wc -l)))
    threads=$((threads + nthreads))
    [ "$state" = Z ] && zombies=$((zombies + 1))
  done
  zombies_seen=$((zombies_seen + zombies))
  printf '%6d %10d %11d %8d %5d %8d %9d %8d\n' "$t" "$ui" "$web" "$shm" "$fds" "$threads" "$children" "$zombies"
  [ -n "$csv" ] && echo "$t,$ui,$web,$shm,$fds,$threads,$children,$zombies" >>"$csv"
  samples+=("$t $ui $web $fds $threads")
  [ "$t" -ge "$duration" ] && break
  sleep $((interval - (SECONDS - start - t) > 0 ? interval - (SECONDS - start - t) : 0))
done

# Verdict.
after=() warm_fds=0 warm_threads=0
for s in "${samples[@]}"; do
  read -r t _ _ fds threads <<<"$s"
  if [ "$t" -lt "$warm_up" ]; then
    [ "$fds" -gt "$warm_fds" ] && warm_fds=$fds
    [ "$threads" -gt "$warm_threads" ] && warm_threads=$threads
  else
    after+=("$s")
  fi
done
n=${#after[@]}
[ "$n" -ge 4 ] || { echo "soak: too few samples after the warm-up ($n)"; exit 1; }
floor() {  # floor FIELD SAMPLE...: lowest value of that field
  local field=$1 low= s v
  shift
  for s in "$@"; do
    v=$(awk -v f="$field" '{print $f}' <<<"$s")
    [ -z "$low" ] || [ "$v" -lt "$low" ] && low=$v
  done
  echo "$low"
}
head3=("${after[0]}" "${after[1]}" "${after[2]}")
tail3=("${after[n - 3]}" "${after[n - 2]}" "${after[n - 1]}")
ui_first=$(floor 2 "${head3[@]}") ui_last=$(floor 2 "${tail3[@]}")
web_first=$(floor 3 "${head3[@]}") web_last=$(floor 3 "${tail3[@]}")
end_fds=$(floor 4 "${tail3[@]}")
end_threads=$(floor 5 "${tail3[@]}")
ok=1
printf 'own memory (lowest of three samples) after warm-up -> at the end:\n'
printf '  UI process     %d -> %d kB: growth %d kB (limit %d kB)\n' \
  "$ui_first" "$ui_last" $((ui_last - ui_first)) "$limit_kb"
[ $((ui_last - ui_first)) -le "$limit_kb" ] || { echo "FAIL the UI process's memory grew"; ok=0; }
printf '  web processes  %d -> %d kB: growth %d kB (limit %d kB)\n' \
  "$web_first" "$web_last" $((web_last - web_first)) "$web_limit_kb"
[ $((web_last - web_first)) -le "$web_limit_kb" ] || { echo "FAIL the web processes' memory grew"; ok=0; }
printf 'fds: highest during warm-up %d, at the end %d\n' "$warm_fds" "$end_fds"
[ "$end_fds" -le "$warm_fds" ] || { echo "FAIL descriptors grew"; ok=0; }
printf 'threads: highest during warm-up %d, at the end %d\n' "$warm_threads" "$end_threads"
[ "$end_threads" -le "$warm_threads" ] || { echo "FAIL threads grew"; ok=0; }
echo "zombies seen: $zombies_seen"
[ "$zombies_seen" -eq 0 ] || { echo "FAIL zombie processes"; ok=0; }

rx_js 'window.__KOVATUNE__.window.close(); return 0' >/dev/null
rx_wait_exit
status=$rx_status
echo "exit status after close: $status"
[ "$status" = 0 ] || ok=0
[ "$ok" -eq 1 ] && echo "soak: pass" || echo "soak: FAIL"
[ "$ok" -eq 1 ]
