#!/usr/bin/env bash
# Soak: the real app under Xvfb + openbox with its page polling as usual
# (live_stats every second, live_slow every five), sampled at a fixed
# interval: RSS of the UI and web processes, open file descriptors, threads,
# child processes and zombies of the whole tree.
#
#   scripts/soak.sh [SECONDS] [INTERVAL] [WARM_UP]    (default 1800 30 300)
#
# Passes when, after the warm-up, RSS grows by at most 5 MB, the descriptor and
# thread counts end no higher than their highest during the warm-up, and no
# zombie is ever seen. "End" and "after the warm-up" are the lowest of three
# samples, taken for the UI and the web processes apart and then added: the
# web process's collector swings RSS by several MB between samples, and the UI
# process now and then holds a second window-sized backing buffer (~8 MB at
# 1920x1080) for a while; the two swing at different moments, so the floor of
# their sum would still carry one of the swings, while a leak raises the floor
# of the process that leaks. tests/suites/soak-short.sh runs a
# 3-minute variant. Samples are also written to $KOVATUNE_SOAK_OUT/soak.csv
# when that is set.
set -uo pipefail
. "$(dirname "$0")/../tests/e2e-real/lib.sh"
duration=${1:-1800}
interval=${2:-30}
warm_up=${3:-300}
limit_kb=$((5 * 1024))

rx_start_x
rx_start_app
rx_expect load-finished 60 >/dev/null || { echo "soak: the page did not load"; exit 1; }
rx_find_window || { echo "soak: no window"; exit 1; }
shown=$(rx_wait_dashboard 60)
[ -n "$shown" ] || { echo "soak: no dashboard"; exit 1; }
# From here on nothing drives the page: it polls by itself.

csv=${KOVATUNE_SOAK_OUT:+$KOVATUNE_SOAK_OUT/soak.csv}
[ -n "$csv" ] && { mkdir -p "$KOVATUNE_SOAK_OUT"; echo "t_s,rss_ui_kb,rss_web_kb,fds,threads,children,zombies" >"$csv"; }
printf '%6s %10s %11s %5s %8s %9s %8s\n' t_s rss_ui_kb rss_web_kb fds threads children zombies
samples=()
zombies_seen=0
start=$SECONDS
while :; do
  t=$((SECONDS - start))
  ui=$(awk '/^VmRSS:/ {print $2}' /proc/"$rx_app_pid"/status 2>/dev/null)
  [ -n "$ui" ] || { echo "soak: the app is gone after $t s"; exit 1; }
  total=$(rx_tree_rss_kb "$rx_app_pid")
  fds=0 threads=0 children=0 zombies=0
  for pid in $(rx_descendants "$rx_app_pid"); do
    n=$(ls /proc/"$pid"/fd 2>/dev/null | wc -l)
    fds=$((fds + n))
    n=$(awk '/^Threads:/ {print $2}' /proc/"$pid"/status 2>/dev/null)
    threads=$((threads + ${n:-0}))
    [ "$pid" != "$rx_app_pid" ] && children=$((children + 1))
    [ "$(awk '/^State:/ {print $2}' /proc/"$pid"/status 2>/dev/null)" = Z ] && zombies=$((zombies + 1))
  done
  zombies_seen=$((zombies_seen + zombies))
  printf '%6d %10d %11d %5d %8d %9d %8d\n' "$t" "$ui" $((total - ui)) "$fds" "$threads" "$children" "$zombies"
  [ -n "$csv" ] && echo "$t,$ui,$((total - ui)),$fds,$threads,$children,$zombies" >>"$csv"
  samples+=("$t $ui $((total - ui)) $fds $threads")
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
first=$(($(floor 2 "${head3[@]}") + $(floor 3 "${head3[@]}")))
last=$(($(floor 2 "${tail3[@]}") + $(floor 3 "${tail3[@]}")))
end_fds=$(floor 4 "${tail3[@]}")
end_threads=$(floor 5 "${tail3[@]}")
growth=$((last - first))
printf 'UI process: %d -> %d kB, web processes: %d -> %d kB (lowest of three samples)\n' \
  "$(floor 2 "${head3[@]}")" "$(floor 2 "${tail3[@]}")" "$(floor 3 "${head3[@]}")" "$(floor 3 "${tail3[@]}")"
ok=1
printf 'RSS after warm-up %d kB, at the end %d kB: growth %d kB (limit %d kB)\n' "$first" "$last" "$growth" "$limit_kb"
[ "$growth" -le "$limit_kb" ] || { echo "FAIL RSS grew"; ok=0; }
printf 'fds: highest during warm-up %d, at the end %d\n' "$warm_fds" "$end_fds"
[ "$end_fds" -le "$warm_fds" ] || { echo "FAIL descriptors grew"; ok=0; }
printf 'threads: highest during warm-up %d, at the end %d\n' "$warm_threads" "$end_threads"
[ "$end_threads" -le "$warm_threads" ] || { echo "FAIL threads grew"; ok=0; }
echo "zombies seen: $zombies_seen"
[ "$zombies_seen" -eq 0 ] || { echo "FAIL zombie processes"; ok=0; }

rx_js 'window.__KOVATUNE__.window.close(); return 0' >/dev/null
for _ in $(seq 100); do kill -0 "$rx_app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$rx_app_pid"
status=$?
echo "exit status after close: $status"
[ "$status" -eq 0 ] || ok=0
[ "$ok" -eq 1 ] && echo "soak: pass" || echo "soak: FAIL"
[ "$ok" -eq 1 ]
