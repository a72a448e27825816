#!/usr/bin/env bash
# Runs a Windows program under Wine in a private, headless prefix:
#   wine-run.sh <wine dir> program.exe [args...]
#   wine-run.sh <wine dir> --start     start the session (prefix made on first use)
#   wine-run.sh <wine dir> --stop      end this prefix's wineserver and its programs
# <wine dir> holds the prefix and a HOME of its own, so nothing touches the
# user's ~/.wine. Used as the cross build's emulator (the asset embedder) and
# by tests/suites/windows-wine.sh.
set -u
mkdir -p "$1/home"
dir=$(cd "$1" && pwd)
shift
export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} HOME="$dir/home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Headless unless a test hands over an X display (KOVATUNE_WINE_DISPLAY);
# the session started with --start decides for every program run in it.
if [ -n "${KOVATUNE_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$KOVATUNE_WINE_DISPLAY
else
  unset DISPLAY
fi
unset WAYLAND_DISPLAY

# Wine's own services (explorer, services, plugplay...) inherit the handles of
# the Wine process that starts them and keep them open: give them /dev/null,
# never a pipe someone waits on.
start_session() {
  # A session left over from an interrupted run would make "-w" wait forever.
  stop_session
  timeout -k 5 120 wine wineboot --init >/dev/null 2>&1 </dev/null
  # Let the short-lived server of the first boot go before a persistent one
  # starts; otherwise the next COM user stalls for seconds.
  timeout -k 5 60 wineserver -w
  wineserver -p
  timeout -k 5 60 wine cmd /c exit >/dev/null 2>&1 </dev/null
}
stop_session() {
  wineserver -k 2>/dev/null
  timeout -k 5 30 wineserver -w 2>/dev/null
}

case "${1:-}" in
  --start) start_session ;;
  --stop) stop_session; exit 0 ;;
  *)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wine wineboot --init >/dev/null 2>&1 </dev/null
      wineserver -w
    fi
    exec wine "$@"
    ;;
esac
