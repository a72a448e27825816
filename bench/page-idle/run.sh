#!/usr/bin/env bash
# CPU use of the idle dashboard: the real app (GTK + WebKitGTK, UI and web
# processes together) next to `chromium --app` on the same page build, with
# and without reduced motion, under Xvfb + openbox. Prints one row per run:
# percent of one core averaged over the measured window.
#
#   bench/page-idle/run.sh                 # 60 s per run
#   DURATION=20 bench/page-idle/run.sh     # quicker look
#   APP=/path/to/kovatune-identificador bench/page-idle/run.sh
#   RUNS="app reduced" bench/page-idle/run.sh   # a subset of: app reduced
#                                              # chromium chromium-reduced
#
# Reduced motion reaches WebKitGTK through GTK's own setting
# (gtk-enable-animations=false in a private settings.ini), and Chromium
# through --force-prefers-reduced-motion.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
DURATION=${DURATION:-60}
WARMUP=${WARMUP:-25}  # the real probes take 10-20 s before the dashboard shows
APP=${APP:-}
if [ -z "$APP" ]; then
  for b in "$here/build" "$here/build-style"; do
    if [ -x "$b/src/host/app/kovatune-identificador" ]; then APP="$b/src/host/app/kovatune-identificador"; break; fi
  done
fi
[ -x "$APP" ] || { echo "no app binary (build it or set APP)"; exit 1; }
[ -f "$here/web/dist/index.html" ] || (cd "$here/web" && npm run --silent build) || exit 1

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Private display with a window manager, so "maximized" means something.
disp=:$((60 + RANDOM % 200))
Xvfb "$disp" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$disp openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

port=$(node -e "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")
(cd "$here/web" && exec node node_modules/vite/bin/vite.js preview --host 127.0.0.1 --port "$port" --strictPort --bypass-lock >/dev/null 2>&1) &
pids+=($!)

hz=$(getconf CLK_TCK)
# Sum of user+system ticks of a process and all its descendants.
tree_ticks() {
  local root=$1
  for f in /proc/[0-9]*/stat; do cat "$f" 2>/dev/null; echo; done | awk -v root="$root" '
    NF {
      pid = $1; sub(/^.*\) /, "");
      ppid[pid] = $2; t[pid] = $12 + $13
    }
    END {
      changed = 1; in_tree[root] = 1
      while (changed) { changed = 0
        for (p in ppid) if (!(p in in_tree) && (ppid[p] in in_tree)) { in_tree[p] = 1; changed = 1 } }
      s = 0; for (p in in_tree) s += t[p]; print s
    }'
}

measure() { # label pid seconds
  local a b
  a=$(tree_ticks "$2"); sleep "$3"; b=$(tree_ticks "$2")
  awk -v l="$1" -v d="$((b - a))" -v hz="$hz" -v s="$3" 'BEGIN { printf "%-40s %6.1f %%\n", l, 100 * d / hz / s }'
}

stop_tree() {
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

run_app() { # label reduced(0|1) [extra env...]
  local label=$1 reduced=$2; shift 2
  local cfg="$tmp/cfg-$RANDOM"
  mkdir -p "$cfg/gtk-3.0"
  if [ "$reduced" = 1 ]; then
    printf '[Settings]\ngtk-enable-animations=false\n' >"$cfg/gtk-3.0/settings.ini"
  fi
  env DISPLAY="$disp" XDG_CONFIG_HOME="$cfg" "$@" "$APP" >/dev/null 2>&1 &
  local pid=$!
  sleep "$WARMUP"
  measure "$label" "$pid" "$DURATION"
  if [ "$reduced" = 0 ] && [ -n "${MINIMIZED-1}" ] && [ $# -eq 0 ]; then
    local win
    win=$(DISPLAY=$disp xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1)
    if [ -n "$win" ]; then
      DISPLAY=$disp xdotool windowminimize "$win"; sleep 2
      measure "app, minimized" "$pid" "$((DURATION < 20 ? DURATION : 20))"
    fi
  fi
  stop_tree "$pid"
}

run_chromium() { # label reduced(0|1)
  local flags=()
  [ "$2" = 1 ] && flags+=(--force-prefers-reduced-motion)
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  chromium --app="http://127.0.0.1:$port/" --user-data-dir="$tmp/chr-$RANDOM" --no-first-run \
    --no-default-browser-check --disable-sync --disable-background-networking \
    --disable-component-update --password-store=basic --start-maximized \
    --window-size=1920,1080 "${flags[@]}" >/dev/null 2>&1 &
  local pid=$!
  sleep "$WARMUP"
  measure "$1" "$pid" "$DURATION"
  stop_tree "$pid"
}
export DISPLAY=$disp

echo "idle dashboard, ${DURATION}s per run, % of one core (UI + web processes), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
RUNS=" ${RUNS:-app reduced chromium chromium-reduced} "
[[ $RUNS == *" app "* ]] && run_app "app" 0
[[ $RUNS == *" reduced "* ]] && run_app "app, reduced motion" 1
[[ $RUNS == *" chromium "* ]] && run_chromium "chromium --app" 0
[[ $RUNS == *" chromium-reduced "* ]] && run_chromium "chromium --app, reduced motion" 1
if [ -n "${POLICIES:-}" ]; then
  run_app "app, compositing off" 0 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
