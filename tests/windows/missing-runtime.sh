#!/usr/bin/env bash
# The real Windows app under Wine on a machine without the WebView2 runtime
# (Wine has none): the system task dialog titled "Error" appears on a real X
# display, says what is missing, where to get it and the other-account case;
# a real key press dismisses it; the process then ends with the start-up
# error on standard error, and no other window was ever mapped.
#
# Called by tests/suites/windows-wine.sh after the cross build, with
#   KOVATUNE_WIN_MAIN   the cross build folder
#   KOVATUNE_WINE_DIR   the Wine dir of cmake/windows/wine-run.sh
#   KOVATUNE_WIN_LOGS   where logs go
# Ends with "missing_runtime: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
main=${KOVATUNE_WIN_MAIN:?KOVATUNE_WIN_MAIN: the cross build folder}
wine_dir=${KOVATUNE_WINE_DIR:?KOVATUNE_WINE_DIR: the Wine dir}
logs=${KOVATUNE_WIN_LOGS:-$main/logs}/missing-runtime
run_wine=$here/cmake/windows/wine-run.sh
app=$main/src/host/app/kovatune-identificador.exe
texts_tool=$main/wine-tests/kovatune-window-texts.exe
source "$here/tests/lib/checks.sh"
start=$SECONDS
rm -rf "$logs"
mkdir -p "$logs"

finish() {
  echo "missing_runtime: $passed passed, $failed failed ($((SECONDS - start)) s)"
  [ "$failed" -eq 0 ]
  exit $?
}
give_up() {
  failed=$((failed + 1))
  echo "FAIL $1"
  finish
}
for tool in Xvfb openbox xdotool xev xprop xdpyinfo; do
  command -v "$tool" >/dev/null || give_up "$tool is missing (scripts/apt-packages.txt lists its package)"
done
for file in "$app" "$texts_tool"; do
  [ -f "$file" ] || give_up "$file is not built"
done

pids=()
wine_x() { KOVATUNE_WINE_DISPLAY=$DISPLAY "$run_wine" "$wine_dir" "$@"; }
cleanup() {
  "$run_wine" "$wine_dir" --stop
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  # Hand the caller back a headless session, as it had.
  KOVATUNE_WINE_DISPLAY= "$run_wine" "$wine_dir" --start
}
trap cleanup EXIT

# --- X: Xvfb and openbox.
. "$here/tests/lib/x-display.sh"
x_display_start "$logs" pids || give_up "Xvfb did not start"

# --- Wine: the caller's headless session ends; this one sees the display.
"$run_wine" "$wine_dir" --stop
wine_x --start
# No runtime registered, whatever an earlier run left in the prefix.
client_state='SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
for where in "HKLM\\$client_state /reg:32" "HKLM\\$client_state /reg:64" "HKCU\\$client_state"; do
  # shellcheck disable=SC2086 # the view switch is a word of its own
  wine_x reg delete $where /f >>"$logs/reg.log" 2>&1 </dev/null
done

# Every top-level window mapped from now on shows up as a MapNotify on the
# root window (openbox maps a frame around each managed one).
xev -root -event substructure >"$logs/xev.log" 2>&1 &
xev_pid=$!
pids+=("$xev_pid")
sleep 0.5

wine_x "$app" >"$logs/app.out" 2>"$logs/app.err" </dev/null &
app_pid=$!
pids+=("$app_pid")

dialog=
for _ in $(seq 600); do
  dialog=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
check "a dialog titled \"Error\" appears" test -n "$dialog"
if [ -z "$dialog" ]; then
  kill "$app_pid" 2>/dev/null
  tail -n 20 "$logs/app.err"
  finish
fi
sleep 0.5

# What the dialog says, read from its controls on the Windows side.
wine_x "$texts_tool" Error >"$logs/dialog.txt" 2>"$logs/dialog.err" </dev/null
tr -d '\r' <"$logs/dialog.txt" >"$logs/dialog.clean.txt"
says() { grep -qiF -- "$1" "$logs/dialog.clean.txt" || { echo "     no \"$1\" in the dialog:"; sed 's/^/       /' "$logs/dialog.clean.txt"; return 1; }; }
check "it says the WebView2 runtime is missing" says "WebView2 Runtime is missing"
check "it says where to download it" says "https://developer.microsoft.com/microsoft-edge/webview2/"
check "it says it may be installed for another user account only" says "installed for another user account only"
import -window "$dialog" "$logs/dialog.png" 2>/dev/null

# A real key press (XTEST, not a synthetic event) on the focused dialog.
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
sleep 0.3
xdotool key Return

. "$here/tests/lib/wait-exit.sh"
wait_exit "$app_pid" 30
status=$exit_status
check "Return dismisses the dialog and the process ends with a failure status ($status)" \
  bash -c "[ '$status' != timeout ] && [ '$status' -ne 0 ]"
[ "$status" = timeout ] && kill "$app_pid" 2>/dev/null
tr -d '\r' <"$logs/app.err" >"$logs/app.err.clean"
check "standard error carries the start-up error" \
  grep -qx 'erro ao iniciar o app Kovatune Identificador: o runtime WebView2 não está instalado' "$logs/app.err.clean"

sleep 0.5
kill "$xev_pid" 2>/dev/null
mapped=$(grep -c '^MapNotify event' "$logs/xev.log")
check "one window was ever mapped: the dialog ($mapped)" test "$mapped" -eq 1
finish
