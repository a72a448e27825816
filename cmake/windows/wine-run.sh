#!/usr/bin/env bash
# Runs a Windows program under Wine in a private, headless prefix:
#   wine-run.sh <wine dir> program.exe [args...]
# <wine dir> holds the prefix and a HOME of its own, so nothing touches the
# user's ~/.wine. Used as the cross build's emulator (the asset embedder) and
# by the Wine-side test suite.
set -u
dir=$1
shift
mkdir -p "$dir/home"
export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} HOME="$dir/home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Wine's own services inherit whatever handles the first Wine process
  # has: give them /dev/null, never a pipe someone waits on.
  wine wineboot --init >/dev/null 2>&1 </dev/null
  wineserver -w
fi
exec wine "$@"
