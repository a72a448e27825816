#!/usr/bin/env bash
# The app against surf (the same engine) and chromium --app, one run each,
# side by side under one Xvfb + openbox, on the same built page:
#   start -> page load-finished, start -> dashboard shown,
#   RSS and PSS of the launched process and all its descendants (UI, web,
#   network, GPU processes) 60 s after start,
#   CPU of that tree over 60 s of dashboard idle (% of one core).
# The app is the real executable (its page on the private origin, real data);
# the browsers get the same page over http://127.0.0.1 from
# bench/startup/serve.py, where it runs on its built-in sample data. Pings
# added to the browsers' copy of the page mark load and dashboard.
#
#   bench/app/run.sh            (about 7 minutes; figures only, no pass/fail)
set -uo pipefail
. "$(dirname "$0")/../../tests/e2e-real/lib.sh"
dist=${KOVATUNE_WEB_DIST:-$rx_root/web/dist}
idle=${IDLE_SECONDS:-60}
rx_need surf chromium python3 setsid
[ -f "$dist/index.html" ] || { echo "bench/app: $dist/index.html is missing"; exit 1; }

rx_start_x
cp -r "$dist" "$rx_work/page"
ping='<script>addEventListener("load",()=>{fetch("/__loaded?load").catch(()=>{});const o=new MutationObserver(()=>{if(document.querySelector(".top")){o.disconnect();fetch("/__loaded?dashboard").catch(()=>{})}});o.observe(document,{childList:true,subtree:true})})</script>'
sed -i "s#</head>#${ping}</head>#" "$rx_work/page/index.html"
port=$((20000 + RANDOM % 20000))
python3 "$rx_root/bench/startup/serve.py" "$rx_work/page" "$port" "$rx_work/loaded.txt" &
rx_pids+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/"
hz=$(getconf CLK_TCK)

stop_tree() {
  kill -TERM -- "-$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# measure NAME: prints "load_ms dashboard_ms rss_mb pss_mb cpu_pct"
measure() {
  local name=$1 pid t0 load="" dash="" home=$rx_work/home-$1
  mkdir -p "$home"
  : >"$rx_work/loaded.txt"
  case $name in
    app)
      rx_start_app
      pid=$rx_app_pid
      t0=$rx_start_ms
      load=$(rx_expect load-finished 60 | awk '{print $1}')
      dash=$(rx_wait_dashboard 60)
      ;;
    surf | chromium)
      t0=$(date +%s%3N)
      if [ "$name" = surf ]; then
        HOME=$home setsid surf "$url" </dev/null >/dev/null 2>&1 &
      else
        HOME=$home setsid chromium --app="$url" --user-data-dir="$home/profile" --no-sandbox \
          --no-first-run --no-default-browser-check --disable-background-networking \
          --disable-component-update --disable-sync --password-store=basic </dev/null >/dev/null 2>&1 &
      fi
      pid=$!
      rx_pids+=("$pid")
      for _ in $(seq 600); do
        [ "$(wc -l <"$rx_work/loaded.txt")" -ge 2 ] && break
        sleep 0.05
      done
      load=$(sed -n 1p "$rx_work/loaded.txt")
      dash=$(sed -n 2p "$rx_work/loaded.txt")
      ;;
  esac
  local wait_s=$(((t0 + 60000 - $(date +%s%3N)) / 1000))
  [ "$wait_s" -gt 0 ] && sleep "$wait_s"
  local rss pss c0 c1
  rss=$(rx_tree_rss_kb "$pid")
  pss=$(rx_tree_pss_kb "$pid")
  c0=$(rx_tree_cpu_ticks "$pid")
  sleep "$idle"
  c1=$(rx_tree_cpu_ticks "$pid")
  if [ "$name" = app ]; then
    rx_js 'window.__KOVATUNE__.window.close(); return 0' >/dev/null
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" 2>/dev/null
  else
    stop_tree "$pid"
  fi
  awk -v t0="$t0" -v l="$load" -v d="$dash" -v r="$rss" -v p="$pss" -v c=$((c1 - c0)) -v hz="$hz" -v s="$idle" \
    'BEGIN { printf "%s %s %.0f %.0f %.1f\n", (l ? l - t0 : "-"), (d ? d - t0 : "-"), r / 1024, p / 1024, 100 * c / hz / s }'
}

printf '%-10s %14s %16s %12s %12s %14s\n' "" "start->load ms" "start->dash ms" "RSS@60s MB" "PSS@60s MB" "idle CPU %"
declare -A row
for name in app surf chromium; do
  row[$name]=$(measure "$name")
  read -r l d r p c <<<"${row[$name]}"
  printf '%-10s %14s %16s %12s %12s %14s\n' "$name" "$l" "$d" "$r" "$p" "$c"
done
echo
read -r al ad ar ap ac <<<"${row[app]}"
for other in surf chromium; do
  read -r ol od or op oc <<<"${row[$other]}"
  awk -v n="$other" -v al="$al" -v ol="$ol" -v ad="$ad" -v od="$od" -v ap="$ap" -v op="$op" -v ac="$ac" -v oc="$oc" \
    'function r(a, b) { return (b + 0 > 0 && a != "-") ? sprintf("%.2f", a / b) : "-" }
     BEGIN { printf "app / %-8s load %s, dashboard %s, PSS %s, idle CPU %s\n", n, r(al, ol), r(ad, od), r(ap, op), r(ac, oc) }'
done
