#!/usr/bin/env bash
# Installs what is missing, builds and starts the app. Without a display it
# starts a virtual one (Xvfb + openbox) first and says so.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Only what the app needs: no test toolchain, no tests, benchmarks or fuzz
# targets (scripts/test.sh adds those).
"$here/scripts/setup.sh" run
"$here/scripts/build.sh" kovatune-identificador kovatune-probe
app=${BUILD_DIR:-$here/build}/src/host/app/kovatune-identificador
[ -x "$app" ] || { echo "run: $app was not built"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  display=
  for n in $(seq "${KOVATUNE_DISPLAY:-77}" 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
  done
  [ -n "$display" ] || { echo "run: no free display number for Xvfb"; exit 1; }
  echo "run: no display found; starting a virtual one (Xvfb $display, 1920x1080) with openbox"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT
  # Maximize, move and resize need the window manager to be managing
  # windows before the app maps its own.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  sleep 1
  echo "run: the app runs on $display (see it with e.g. 'DISPLAY=$display import -window root shot.png'); Ctrl+C ends it"
fi
"$app"
