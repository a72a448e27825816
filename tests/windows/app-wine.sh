#!/usr/bin/env bash
# The real Windows app under Wine, with a stand-in WebView2 runtime
# registered the way an installed one is (tests/windows/webview2-standin).
# Xvfb + openbox give it a real X window; xdotool, xwininfo and xprop check
# the window, the stand-in's log tells what the shell did with the web view.
#
# Called by tests/suites/windows-wine.sh after the cross build, with
#   KOVATUNE_WIN_MAIN   the cross build folder
#   KOVATUNE_WINE_DIR   the Wine dir of cmake/windows/wine-run.sh
#   KOVATUNE_WIN_LOGS   where logs go
#   KOVATUNE_APP_WINE_PART  "session" stops after the per-machine session
#                           (the window, the page's bridge and window
#                           operations, the close); default: every part
# Ends with "app_wine: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
main=${KOVATUNE_WIN_MAIN:?KOVATUNE_WIN_MAIN: the cross build folder}
wine_dir=${KOVATUNE_WINE_DIR:?KOVATUNE_WINE_DIR: the Wine dir}
logs=${KOVATUNE_WIN_LOGS:-$main/logs}/app-wine
dist=${KOVATUNE_WEB_DIST:-$here/web/dist}
run_wine=$here/cmake/windows/wine-run.sh
app=$main/src/host/app/kovatune-identificador.exe
standin=$main/wine-tests/webview2-standin/EmbeddedBrowserWebView.dll
url_logger=$main/wine-tests/kovatune-url-logger.exe
url_log=$main/wine-tests/url-log.txt
source "$here/tests/lib/checks.sh"
start=$SECONDS
rm -rf "$logs"
mkdir -p "$logs"

finish() {
  echo "app_wine: $passed passed, $failed failed ($((SECONDS - start)) s)"
  [ "$failed" -eq 0 ]
  exit $?
}
give_up() {
  failed=$((failed + 1))
  echo "FAIL $1"
  finish
}
for tool in Xvfb openbox xdotool xwininfo xprop xdpyinfo xev jq cmp; do
  command -v "$tool" >/dev/null || give_up "$tool is missing (scripts/apt-packages.txt lists its package)"
done
for file in "$app" "$standin" "$url_logger" "$dist/index.html"; do
  [ -f "$file" ] || give_up "$file is not built"
done

# Where an installed Evergreen runtime registers itself; the folder's last
# component is the runtime's version.
client_state='SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
version=131.0.2903.40
runtime_win="C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\$version"
runtime_dir="$wine_dir/prefix/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/$version"

pids=()
wine_x() { KOVATUNE_WINE_DISPLAY=$DISPLAY "$run_wine" "$wine_dir" "$@"; }
reg() { wine_x reg "$@" >>"$logs/reg.log" 2>&1 </dev/null; }
unregister() {
  local view
  for view in /reg:32 /reg:64; do reg delete "HKLM\\$client_state" /f "$view"; done
  reg delete "HKCU\\$client_state" /f
}
cleanup() {
  unregister
  rm -rf "$wine_dir/prefix/drive_c/Program Files (x86)/Microsoft/EdgeWebView"
  "$run_wine" "$wine_dir" --stop >/dev/null 2>&1 </dev/null
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  # Hand the caller back a headless session, as it had.
  KOVATUNE_WINE_DISPLAY= "$run_wine" "$wine_dir" --start >/dev/null 2>&1 </dev/null
}
trap cleanup EXIT

# --- X: Xvfb and openbox.
. "$here/tests/lib/x-display.sh"
x_display_start "$logs" pids || give_up "Xvfb did not start"

# --- Wine: the caller's headless session ends; this one sees the display.
# Wine's services keep the handles they were started with: never this
# script's output, which a caller may be reading through a pipe.
"$run_wine" "$wine_dir" --stop >/dev/null 2>&1 </dev/null
wine_x --start >/dev/null 2>&1 </dev/null

# The stand-in in the runtime's folder layout, and the links' logging handler.
mkdir -p "$runtime_dir/EBWebView/x64"
cp "$standin" "$runtime_dir/EBWebView/x64/EmbeddedBrowserWebView.dll"
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
for scheme in http https; do
  reg add "HKLM\\Software\\Classes\\$scheme\\shell\\open\\command" /ve \
    /d "\"$(to_windows "$url_logger")\" \"%1\"" /f
done
rm -f "$url_log"

# --- helpers on the app run
wid=
find_window() {
  wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --name '^Kovatune · Identificador$' 2>/dev/null | head -1)
    [ -n "$wid" ] && return 0
    sleep 0.1
  done
  return 1
}
geometry() {
  local info
  info=$(xwininfo -id "$wid" 2>/dev/null) || return 1
  printf '%s %s %s %s\n' \
    "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
    "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
    "$(awk '/^ *Width:/ {print $2}' <<<"$info")" \
    "$(awk '/^ *Height:/ {print $2}' <<<"$info")"
}
geometry_is() {  # up to 5 s for the window manager and Wine
  local g
  for _ in $(seq 50); do
    g=$(geometry)
    [ "$g" = "$1" ] && return 0
    sleep 0.1
  done
  echo "     geometry $g, want $1"
  return 1
}
# log_has PATTERN [SECONDS]: waits for a line of the stand-in's log.
log_has() {
  for _ in $(seq $((${2:-10} * 10))); do
    grep -qE "$1" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "     no line /$1/ in the stand-in's log"
  return 1
}
# ask ACTION ID: the page asks for a window operation; prints the answer.
ask() {
  echo "window $1 $2" >>"$control"
  log_has "^posted \\{\"id\":$2," 10 >/dev/null || return 1
  grep -E "^posted \\{\"id\":$2," "$log" | head -1 | sed 's/^posted //'
}
answer_is() {  # answer_is ACTION ID EXPECTED_VALUE_JSON
  local got
  got=$(ask "$1" "$2" | jq -c 'if .ok then .value else {refused: .value} end' 2>/dev/null)
  [ "$got" = "$3" ] || { echo "     $1: got '$got', want $3"; return 1; }
}
. "$here/tests/lib/wait-exit.sh"
app_status=
app_exit() {  # up to 15 s for the app to end; app_status = its status or "timeout"
  wait_exit "$app_pid" 15
  app_status=$exit_status
}
# start_app NAME [FAULTS]: the app under Wine with the stand-in's log and
# control file; FAULTS are the failures the stand-in plays (see standin.cpp).
start_app() {
  log=$logs/$1/standin.log
  control=$logs/$1/control.txt
  mkdir -p "$logs/$1"
  : >"$control"
  KOVATUNE_STANDIN_FAULTS=${2:-} \
    KOVATUNE_STANDIN_LOG=$(to_windows "$log") KOVATUNE_STANDIN_CONTROL=$(to_windows "$control") \
    WINEDEBUG=${WINEDEBUG:--all} timeout -k 5 180 \
    env KOVATUNE_WINE_DISPLAY="$DISPLAY" "$run_wine" "$wine_dir" "$app" \
    >"$logs/$1/app.out" 2>"$logs/$1/app.err" </dev/null &
  app_pid=$!
  pids+=("$app_pid")
}
stop_app() {
  kill "$app_pid" 2>/dev/null
  wine_x --stop >/dev/null 2>&1 </dev/null
  wine_x --start >/dev/null 2>&1 </dev/null
}
# Wine hands environment variables on to the Windows process under their own
# names: WINEDEBUG is Wine's, the two stand-in variables reach the DLL.
export WINEDEBUG=-all

# ---------------------------------------------------------------------------
echo "-- per-machine runtime (HKLM, 32-bit view): the scripted page"
reg add "HKLM\\$client_state" /v EBWebView /t REG_SZ /d "$runtime_win" /f /reg:32 ||
  give_up "registering the stand-in"
start_app machine
if ! find_window; then
  check "a window titled 'Kovatune · Identificador' appears" false
  stop_app
  tail -n 20 "$logs/machine/app.err" "$log" 2>/dev/null
  finish
fi
check "a window titled 'Kovatune · Identificador' appears" true
check "the page has played its script" log_has '^ready$' 60

screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
sw=${screen%x*}
sh=${screen#*x}
check "opens maximized over the work area" geometry_is "0 0 $sw $sh"
check "no frame of the window manager's (_NET_FRAME_EXTENTS 0)" \
  bash -c "xprop -id $wid _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0\$'"
check "carries its 32 × 32 icon (_NET_WM_ICON)" \
  bash -c "xprop -id $wid _NET_WM_ICON | grep -q 'Icon (32 x 32)'"
xprop -id "$wid" >"$logs/machine/xprop.txt" 2>&1
check "a normal window with a taskbar entry (no SKIP_TASKBAR)" \
  bash -c "grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' '$logs/machine/xprop.txt' &&
    ! grep -q _NET_WM_STATE_SKIP_TASKBAR '$logs/machine/xprop.txt'"

# What the stand-in decided itself.
required=(profile-under-local-app-data controller-parent-is-window filter-before-navigate
  bridge-script-before-navigate handlers-before-navigate own-navigation-allowed
  page-names-its-script key-in-injected-script wrong-key-refused wrong-key-window-refused
  missing-key-refused window-survives-wrong-key live-stats-answered live-stats-on-ui-thread
  sys-info-answered worker-answer-on-ui-thread open-url-answered unknown-window-op-refused
  starts-maximized-per-bridge own-subpath-allowed outside-https-cancelled outside-http-cancelled
  outside-file-cancelled lookalike-host-cancelled new-window-handled setting-devtools-off
  setting-zoom-control-off setting-external-drop-off settings-others-default
  foreign-source-not-heard window-hidden-until-page-loaded "view-background-is-the-page's")
for name in "${required[@]}"; do
  check "stand-in: $name" grep -qx "check $name ok" "$log"
done
# Anything else it flagged (a call it does not model, a call off the UI thread).
while read -r line; do
  check "stand-in: ${line#check }" false
done < <(grep -E '^check .* FAIL' "$log" | grep -vE "^check ($(
  IFS='|'
  echo "${required[*]}"
)) ")

# The assets, byte for byte against the page build the table was made from.
asset_ok() {  # asset_ok LABEL TYPE FILE
  local line
  line=$(grep -E "^asset $1 " "$log" | head -1)
  [[ $line == *" status=200 "* ]] || { echo "     $line"; return 1; }
  [[ $line == *" type=$2 "* ]] || { echo "     $line"; return 1; }
  cmp -s "$logs/machine/asset-$1.bin" "$3" || { echo "     asset-$1.bin differs from $3"; return 1; }
}
script_path=$(sed -n 's/^fact script-path //p' "$log" | head -1)
check "\"/\" answers index.html (200, text/html)" asset_ok root text/html "$dist/index.html"
check "\"${script_path:-/a/?.js}\" answers the script (200, text/javascript)" \
  asset_ok script text/javascript "$dist${script_path:-/missing}"
check "\"/nope\" answers index.html (200, text/html)" asset_ok nope text/html "$dist/index.html"

# Links: the right key's reached the URL handler, the wrong key's never did.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
url_logged() {
  for _ in $(seq 100); do
    grep -q "$(hex "$1")" "$url_log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
check "open_url with the key reaches the URL handler" url_logged https://example.com/standin-right-key
check "open_url with a wrong key runs nothing" bash -c "! grep -q $(hex https://example.com/standin-wrong-key) '$url_log' 2>/dev/null"

# Window operations as the page asks for them.
check "toggleMaximize answers" answer_is toggleMaximize 101 null
check "restores to 1440 × 900, centred" geometry_is "$(((sw - 1440) / 2)) $(((sh - 900) / 2)) 1440 900"
check "the page hears the resize" log_has '^posted \{"event":"resized"\}$' 5
check "isMaximized after the restore" answer_is isMaximized 102 false
# Wine gives the window manager no minimum size (WM_NORMAL_HINTS carries none),
# so the X window follows a resize below it; the window's own size, as the
# shell lays the web view out in it, is what Windows would show.
view_size() {  # the web view's size from the shell's last put_Bounds, and the client size then
  awk '/^bounds / {w = $4 - $2; h = $5 - $3; cw = $7; ch = $8} END {print w "x" h " client " cw "x" ch}' "$log"
}
view_size_is() {  # view_size_is WxH: the view has that size and fills the client area
  local got
  for _ in $(seq 50); do
    got=$(view_size)
    [ "$got" = "$1 client $1" ] && return 0
    sleep 0.1
  done
  echo "     web view $got, want $1 filling the client area"
  return 1
}
check "the web view is the whole restored 1440 × 900 window" view_size_is 1440x900
xdotool windowsize "$wid" 800 500
sleep 1
check "cannot shrink below 1100 × 680; the view is 1100 × 680" view_size_is 1100x680
echo "     (X window after the shrink: $(geometry))"
check "toggleMaximize again answers" answer_is toggleMaximize 103 null
check "maximized again" geometry_is "0 0 $sw $sh"

iconic() {
  for _ in $(seq 50); do
    xprop -id "$wid" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' && return 0
    sleep 0.1
  done
  return 1
}
# last_visible_is true|false: the controller's IsVisible as the shell last set it.
last_visible_is() {
  for _ in $(seq 50); do
    [ "$(grep -E '^visible ' "$log" | tail -1)" = "visible $1" ] && return 0
    sleep 0.1
  done
  echo "     last: $(grep -E '^visible ' "$log" | tail -1)"
  return 1
}
check "minimize answers" answer_is minimize 104 null
check "minimized (WM_STATE Iconic)" iconic
check "minimized: the web view is told it is hidden" last_visible_is false
xdotool windowactivate --sync "$wid" 2>/dev/null
check "activated again, still maximized" geometry_is "0 0 $sw $sh"
check "restored from minimized: the web view is visible again" last_visible_is true

# startDragging while the button is held: the window follows the pointer.
check "toggleMaximize restores again" answer_is toggleMaximize 105 null
# (restored to the size it was last given, the minimum) Settled once three
# readings in a row agree.
settled=0 last=
for _ in $(seq 200); do
  g=$(geometry)
  if [ "$g" != "0 0 $sw $sh" ] && [ "$g" = "$last" ]; then
    settled=$((settled + 1))
    [ "$settled" -ge 2 ] && break
  else
    settled=0
  fi
  last=$g
  sleep 0.1
done
read -r x0 y0 w0 h0 < <(geometry)
# The window manager takes the move over from Wine: its pointer grab is the
# acknowledgement to wait for (tests/lib/x-display.sh).
wm_events=$logs/machine/wm-events.txt
x_wm_grab_watch "$wm_events" pids || echo "     xev on the window manager's check window did not start"
xdotool mousemove $((x0 + 400)) $((y0 + 300)) mousedown 1
check "startDragging answers" answer_is startDragging 106 null
check "the window manager takes the move over (its pointer grab)" x_wm_grabbed "$wm_events"
for step in 1 2 3 4 5; do
  xdotool mousemove $((x0 + 400 + step * 20)) $((y0 + 300 + step * 10))
  sleep 0.1
done
xdotool mouseup 1
check "startDragging moves the window with the pointer" geometry_is "$((x0 + 100)) $((y0 + 50)) $w0 $h0"

# The page's edge: the host's script in the page sees a press on its outer
# pixels and asks for a resize from there; the window manager takes it over.
# The stand-in has no child window over the client area, so under Wine the
# press on the edge also reaches the window's own hit test: this shows the
# window still resizes from its edge with the view over the whole client area
# (a press well inside plus the page's request did not start Wine's resize).
read -r x0 y0 w0 h0 < <(geometry)
px=$((x0 + w0 - 2))
py=$((y0 + h0 - 2))
xdotool mousemove "$px" "$py" mousedown 1
echo "resize bottomRight" >>"$control"
grown() {  # the pointer walks on until the window follows it (up to 5 s)
  local x y w h
  for step in $(seq 1 50); do
    xdotool mousemove $((px + step * 4)) $((py + step * 2))
    read -r x y w h < <(geometry)
    [ "$w" -gt "$w0" ] && [ "$h" -gt "$h0" ] && return 0
    sleep 0.1
  done
  echo "     geometry $x $y $w $h, was $x0 $y0 $w0 $h0"
  return 1
}
check "a press on the page's bottom-right edge resizes the window" grown
xdotool mouseup 1
read -r _ _ w1 h1 < <(geometry)
check "after the edge resize the web view is the whole window (${w1}x${h1})" view_size_is "${w1}x${h1}"

echo "window close 199" >>"$control"
app_exit
check "the page's close ends the process with 0" test "$app_status" = 0
check "the controller is closed before the process ends" grep -qx 'note controller closed' "$log"
[ "$app_status" = timeout ] && stop_app
[ -s "$logs/machine/app.err" ] && { echo "     app stderr:"; head -5 "$logs/machine/app.err"; }
[ "${KOVATUNE_APP_WINE_PART:-all}" != session ] || finish

# ---------------------------------------------------------------------------
echo "-- the engine fails: creation retried, a private profile, its processes end"
dismiss_error() {  # the "Error" dialog appears, a real key press dismisses it
  local dialog
  for _ in $(seq 300); do
    dialog=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  if [ -z "$dialog" ]; then
    echo "     no window named Error; visible windows:"
    xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
      echo "       $(xdotool getwindowname "$w" 2>/dev/null)"
    done
    return 1
  fi
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  # Through the X server as a keyboard would (XTEST). An event sent straight
  # to the window (key --window) closes this dialog too, but then every later
  # dialog on the same display closed by itself at once.
  xdotool key Return
}
# failed_with_start_up_error NAME TEXT: exit status not 0, the start-up error on stderr
failed_with_start_up_error() {
  app_exit
  [ "$app_status" != timeout ] || stop_app
  [ "$app_status" != 0 ] && [ "$app_status" != timeout ] &&
    grep -q "^erro ao iniciar o app Kovatune Identificador: $2" "$logs/$1/app.err" || {
    echo "     exit $app_status; stderr: $(head -c 300 "$logs/$1/app.err")"
    return 1
  }
}
count_is() {  # count_is PATTERN N [SECONDS]: N log lines match
  local got
  for _ in $(seq $((${3:-10} * 10))); do
    got=$(grep -cE "$1" "$log" 2>/dev/null)
    [ "$got" -eq "$2" ] && return 0
    sleep 0.1
  done
  echo "     $got lines /$1/, want $2"
  return 1
}
# Environment 1 meets the usual profile refused, 2 (in a private profile) and
# controller 1 fail, 3 and 4 work; after the browser process ends twice, every
# environment from 6 on fails.
start_app recover 'profile-denied,environment=0x80004005:2:1,controller=0x80004005:1:1,environment=0x80004005:6:1000'
check "failed creations are retried: the window appears" find_window
first_wid=$wid
check "... and its page plays" log_has '^ready$' 60
check "... after 4 environments and 2 controllers" \
  bash -c "grep -c '^environment requested ' '$log' | grep -qx 4 && grep -c '^controller requested ' '$log' | grep -qx 2"
private_profile_used() {
  local first last
  first=$(grep -m1 '^environment requested ' "$log")
  last=$(grep '^environment requested ' "$log" | tail -1)
  [[ $first == *'\com.kovatune.identificador' ]] && [[ $last == *'\com.kovatune.identificador-'* ]] || {
    echo "     first: $first; last: $last"
    return 1
  }
}
check "a refused profile folder: a private one for this run" private_profile_used
echo "process-failed render-unresponsive" >>"$control"
check "the page's process hangs: the page is loaded again" log_has '^document restarted$' 15
echo "stale-answer" >>"$control"
log_has '^stale-answer done$' 120 >/dev/null
check "the page's process ends: the page is loaded again" grep -qx 'check render-exit-reloads ok' "$log"
check "an answer due to the old page never reaches the new one" grep -qx 'check stale-answer-dropped ok' "$log"
parent_of() { grep '^controller requested ' "$log" | sed -n "${1}p" | awk '{print $5}'; }
echo "process-failed browser-exited" >>"$control"
check "the browser process ends: the page plays again" count_is '^ready$' 2 90
check "... in a new environment and controller in the same window" \
  bash -c "[ \"$(parent_of 2)\" != '' ] && grep '^controller requested 3 ' '$log' | grep -q \" parent $(parent_of 2)\$\""
check "... which stayed on screen" bash -c "xdotool search --onlyvisible --name '^Kovatune · Identificador$' | grep -qx '$first_wid'"
echo "process-failed browser-exited" >>"$control"
check "it ends again and cannot be made again: the error dialog" dismiss_error
check "... then the start-up error and a failure status" failed_with_start_up_error recover 'o ambiente WebView2'

echo "-- the engine never answers, keeps failing, or its files are gone"
start_app silent 'silent-environment=1'
check "no answer from the runtime: the error dialog, within its bound" dismiss_error
check "... never a window of the app's" bash -c "! xdotool search --onlyvisible --name '^Kovatune · Identificador$' 2>/dev/null | grep -q ."
check "... then the start-up error and a failure status" failed_with_start_up_error silent 'o WebView2 não respondeu'
start_app failing 'environment=0x80004005:1:1000'
check "creation keeps failing: the error dialog" dismiss_error
check "... then the start-up error and a failure status" failed_with_start_up_error failing 'o ambiente WebView2 não pôde ser criado (0x80004005)'
check "... after retrying" bash -c "[ \$(grep -c '^environment requested ' '$logs/failing/standin.log') -gt 3 ]"
start_app gone 'environment=0x80070002:1:1000'
check "registered but its files gone: the missing-runtime dialog" dismiss_error
check "... then the missing-runtime error" failed_with_start_up_error gone 'o runtime WebView2 não está instalado'

# ---------------------------------------------------------------------------
echo "-- per-user runtime (HKCU only): found; two starts, two windows; closed by the window manager"
unregister
reg add "HKCU\\$client_state" /v EBWebView /t REG_SZ /d "$runtime_win" /f || give_up "registering for the user"
start_app user1
first_pid=$app_pid
start_app user2
second_pid=$app_pid
windows_up() {
  local count
  for _ in $(seq 300); do
    count=$(xdotool search --onlyvisible --name '^Kovatune · Identificador$' 2>/dev/null | wc -l)
    [ "$count" -eq 2 ] && return 0
    sleep 0.1
  done
  echo "     $count windows"
  return 1
}
check "two starts open two windows" windows_up
for run in user1 user2; do
  log=$logs/$run/standin.log
  check "per-user runtime: $run's page plays" log_has '^ready$' 60
done
# Alt+F4 through the X server, as a user presses it: openbox closes the
# active window.
for _ in 1 2; do
  find_window || break
  xdotool windowactivate --sync "$wid" 2>/dev/null
  xdotool key alt+F4
  for _ in $(seq 100); do
    xwininfo -id "$wid" >/dev/null 2>&1 || break
    sleep 0.1
  done
done
stopped=0
for app_pid in "$first_pid" "$second_pid"; do
  app_exit
  check "Alt+F4 ends that process with 0" test "$app_status" = 0
  [ "$app_status" = 0 ] || stopped=1
done
[ "$stopped" -eq 0 ] || stop_app

# ---------------------------------------------------------------------------
echo "-- registrations that do not count: the missing-runtime dialog, no stand-in"
unregister
refused_runtime() {  # refused_runtime NAME FOLDER
  reg add "HKLM\\$client_state" /v EBWebView /t REG_SZ /d "$2" /f /reg:32
  start_app "$1"
  check "$1: the runtime dialog appears and is dismissed" dismiss_error
  app_exit
  check "$1: start-up fails with the start-up error" \
    bash -c "[ '$app_status' != 0 ] && [ '$app_status' != timeout ] && grep -q '^erro ao iniciar o app Kovatune Identificador: ' '$logs/$1/app.err'"
  check "$1: the stand-in was never loaded" test ! -e "$log"
  [ "$app_status" != timeout ] || stop_app
  unregister
}
old_version=131.0.1000.0
mkdir -p "${runtime_dir%/*}/$old_version/EBWebView/x64"
cp "$standin" "${runtime_dir%/*}/$old_version/EBWebView/x64/EmbeddedBrowserWebView.dll"
refused_runtime too-old "${runtime_win%\\*}\\$old_version"
refused_runtime no-client-dll 'C:\Program Files (x86)\Microsoft\EdgeWebView\Application\131.0.2903.99'

finish
