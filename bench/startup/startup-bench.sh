#!/usr/bin/env bash
# Start-up and memory of the app side by side with surf (same engine) and
# chromium --app on the same built page, under one Xvfb + openbox.
#
#   bench/startup/startup-bench.sh [RUNS]      (default 5 runs each, interleaved)
#
# start -> load: from just before exec to the page's load (the app's test
# build reports WebKit's load-finished with KOVATUNE_TEST_AUTOMATION=1; it is
# the program users run plus that report; surf and chromium
# get the page over http://127.0.0.1 with a load handler that pings the
# server). Memory: RSS and PSS summed over the launched process and all its
# descendants (web, network and GPU processes), 3 s after the load.
# Prints medians; figures only, no pass/fail.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$root/build}
app=${KOVATUNE_APP:-$build/src/host/app/kovatune-identificador-test}
dist=${KOVATUNE_WEB_DIST:-$root/web/dist}
runs=${1:-5}
settle=${SETTLE_SECONDS:-3}

for tool in Xvfb openbox surf chromium python3 xdpyinfo setsid; do
  command -v "$tool" >/dev/null || { echo "startup-bench: $tool is missing"; exit 1; }
done
[ -x "$app" ] || { echo "startup-bench: $app not built"; exit 1; }
[ -f "$dist/index.html" ] || { echo "startup-bench: $dist/index.html missing"; exit 1; }

work=$(mktemp -d)
bg=()
cleanup() {
  for pid in "${bg[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

display=
for n in $(seq 140 180); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
bg+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$work/wm"
HOME=$work/wm openbox >/dev/null 2>&1 &
bg+=($!)
sleep 1.5

# The same page for the two browsers, with a load ping added.
cp -r "$dist" "$work/page"
sed -i 's#</head>#<script>addEventListener("load",()=>fetch("/__loaded").catch(()=>{}))</script></head>#' \
  "$work/page/index.html"
port=$((20000 + RANDOM % 20000))
python3 "$root/bench/startup/serve.py" "$work/page" "$port" "$work/loaded.txt" &
bg+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/"

now_ms() { date +%s%3N; }

descendants() {  # the pid and every process below it
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}

memory_kb() {  # prints "RSS PSS" in kB over the tree
  local rss=0 pss=0 pid r p
  for pid in $(descendants "$1"); do
    read -r r p < <(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r+0, p+0}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo "0 0")
    rss=$((rss + r))
    pss=$((pss + p))
  done
  echo "$rss $pss"
}

stop_tree() {
  kill -TERM -- "-$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# run_one NAME -> appends "ms rss pss" to $work/NAME.txt
run_one() {
  local name=$1 pid t0 t1="" home=$work/home-$name-$RANDOM
  mkdir -p "$home"
  : >"$work/loaded.txt"
  t0=$(now_ms)
  case $name in
    app)
      HOME=$home KOVATUNE_TEST_AUTOMATION=1 setsid "$app" </dev/null >"$work/app.out" 2>/dev/null &
      pid=$!
      for _ in $(seq 300); do
        t1=$(awk '/^load-finished / {print $2; exit}' "$work/app.out")
        [ -n "$t1" ] && break
        sleep 0.02
      done
      ;;
    surf)
      HOME=$home setsid surf "$url" </dev/null >/dev/null 2>&1 &
      pid=$!
      ;;
    chromium)
      HOME=$home setsid chromium --app="$url" --user-data-dir="$home/profile" --no-sandbox \
        --no-first-run --no-default-browser-check --disable-background-networking \
        --disable-component-update --disable-sync --password-store=basic </dev/null >/dev/null 2>&1 &
      pid=$!
      ;;
  esac
  if [ -z "$t1" ]; then
    for _ in $(seq 300); do
      t1=$(head -1 "$work/loaded.txt")
      [ -n "$t1" ] && break
      sleep 0.02
    done
  fi
  sleep "$settle"
  read -r rss pss <<<"$(memory_kb "$pid")"
  stop_tree "$pid"
  if [ -n "$t1" ]; then
    echo "$((t1 - t0)) $rss $pss" >>"$work/$name.txt"
  else
    echo "startup-bench: $name did not finish loading" >&2
  fi
  sleep 0.5
}

median() {  # median of column $1 in file $2
  sort -n -k"$1" "$2" | awk -v c="$1" '{v[NR]=$c} END {if (NR) print v[int((NR+1)/2)]; else print "-"}'
}

# One warm-up of each so the page cache does not favour whoever runs first.
for name in app surf chromium; do run_one "$name"; done
rm -f "$work"/{app,surf,chromium}.txt
for _ in $(seq "$runs"); do
  for name in app surf chromium; do run_one "$name"; done
done

printf '%-10s %8s %10s %10s   (medians of %s runs)\n' "" "start ms" "RSS MB" "PSS MB" "$runs"
for name in app surf chromium; do
  f=$work/$name.txt
  [ -s "$f" ] || { printf '%-10s no data\n' "$name"; continue; }
  awk -v n="$name" -v ms="$(median 1 "$f")" -v r="$(median 2 "$f")" -v p="$(median 3 "$f")" \
    'BEGIN {printf "%-10s %8s %10.1f %10.1f\n", n, ms, r / 1024, p / 1024}'
done
a=$(median 1 "$work/app.txt") s=$(median 1 "$work/surf.txt")
ap=$(median 3 "$work/app.txt") cp_=$(median 3 "$work/chromium.txt")
if [ "$a" != "-" ] && [ "$s" != "-" ] && [ "$cp_" != "-" ]; then
  awk -v a="$a" -v s="$s" -v ap="$ap" -v cp="$cp_" 'BEGIN {
    printf "app start / surf start = %.2f (goal <= 1.00); app PSS / chromium PSS = %.2f (goal <= 0.60)\n", a / s, ap / cp
  }'
fi
