#!/usr/bin/env bash
# Installs what is missing, builds and starts the app. Without a display it
# starts a virtual one (Xvfb + openbox) first and says so.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"

if [ -z "${DISPLAY:-}" ]; then
  display=:${KOVATUNE_DISPLAY:-77}
  echo "run: no display found; starting a virtual one (Xvfb $display, 1920x1080) with openbox"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
fi
"${BUILD_DIR:-$here/build}/src/host/app/kovatune-identificador"
