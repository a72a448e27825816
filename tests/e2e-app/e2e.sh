#!/usr/bin/env bash
# End-to-end run of the real app under Xvfb + openbox. The app is started
# with KOVATUNE_TEST_AUTOMATION=1, which makes it run one JavaScript function
# body per stdin line in the page and print "result {...}" lines; window
# checks go through the X server (xprop, xwininfo, xdotool).
#
#   tests/e2e-app/e2e.sh [APP_BINARY]
#
# Prints "N passed, N failed"; leaves a screenshot in $KOVATUNE_E2E_OUT
# (default: the build folder) as app-e2e.png.
set -uo pipefail
[ -n "${1:-}" ] && export KOVATUNE_APP=$1
. "$(dirname "$0")/../e2e-real/lib.sh"
. "$rx_root/tests/lib/checks.sh"
out_dir=${KOVATUNE_E2E_OUT:-$rx_build}
screen_w=$rx_screen_w
screen_h=$rx_screen_h
work=$rx_work
rx_need import
[ -x "$rx_app" ] || { echo "app-e2e: $rx_app not built"; exit 1; }


# --- start-up failure: no display ---------------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" timeout 30 "$rx_app" >"$work/nodisplay.out" 2>"$work/nodisplay.err" </dev/null
nodisplay_status=$?
check "without a display start-up fails with the program's error (status $nodisplay_status)" \
  bash -c "[ $nodisplay_status -ne 0 ] && [ $nodisplay_status -ne 124 ] && grep -q '^erro ao iniciar o app Kovatune Identificador: ' '$work/nodisplay.err'"

# --- X server, window manager, the app with its own empty home and a fake URL
# handler that records its argv
rx_start_x
rx_start_app

loaded=$(rx_expect load-finished 60)
check "page finishes loading on the private origin" test "${loaded#* }" = "kovatune://app/"
[ -n "$loaded" ] || { cat "$work/app.stderr"; rx_finish; }

rx_find_window || { echo "app-e2e: window not found"; failed=$((failed + 1)); rx_finish; }
wid=$rx_wid
net_state() { xprop -id "$wid" _NET_WM_STATE; }

# --- window -------------------------------------------------------------------
check "title is \"Kovatune · Identificador\"" \
  bash -c "xprop -id $wid _NET_WM_NAME | grep -qF '= \"Kovatune · Identificador\"'"
check "opens maximized" rx_wait_geometry "0 0 $screen_w $screen_h"
check "window manager marks it maximized" bash -c "xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED_HORZ"
check "no system decorations" bash -c "xprop -id $wid _MOTIF_WM_HINTS | grep -q '= 0x2, 0x0, 0x0'"
check "has the program's icon set" bash -c "xprop -id $wid _NET_WM_ICON | head -c 200 | grep -q 'Icon (16 x 16)\\|Icon (256 x 256)\\|Icon (24 x 24)'"
check "has a taskbar entry (not skip-taskbar)" bash -c "! xprop -id $wid _NET_WM_STATE | grep -q SKIP_TASKBAR"

# --- page served from the embedded table --------------------------------------
check "page script comes from the private origin" \
  rx_js_is 'return document.querySelector("script[type=module]").src.startsWith("kovatune://app/a/")' true
check "React rendered into #root" rx_js_is 'return document.getElementById("root").childElementCount > 0' true
check "unknown path falls back to index.html" \
  rx_js_is 'const r = await fetch("/nao/existe/"); return [r.status, r.headers.get("content-type"), (await r.text()).includes("<div id=\"root\">")]' \
  '[200,"text/html",true]'
check "script served as text/javascript" \
  rx_js_is 'const r = await fetch(document.querySelector("script[type=module]").src); return r.headers.get("content-type")' '"text/javascript"'
check "page runs in a secure context" rx_js_is 'return isSecureContext' true
check "page sees the dark theme" rx_js_is 'return matchMedia("(prefers-color-scheme: dark)").matches' true

# --- bridge -------------------------------------------------------------------
check "bridge round trip (live_stats)" \
  rx_js_is 'const s = await window.__KOVATUNE__.invoke("live_stats"); return typeof s.ramTotalGB === "number" && s.ramTotalGB > 0' true
check "arguments to live_stats are ignored" \
  rx_js_is 'const s = await window.__KOVATUNE__.invoke("live_stats", {x: 1}); return typeof s.ramPct' '"number"'
check "a name in the wrong case is no command" \
  rx_js_is 'try { await window.__KOVATUNE__.invoke("Live_stats"); return "resolved" } catch (e) { return typeof e }' '"string"'
check "an allowed link reaches the URL handler" \
  rx_js_is 'return await window.__KOVATUNE__.invoke("open_url", {url: "https://example.com/ok"})' null
opened() {  # up to 20 s for the URL handler to have logged the line
  for _ in $(seq 200); do grep -qx "$1" "$work/opened.txt" && return 0; sleep 0.1; done
  return 1
}
check "the handler got the link as one argument" opened 'https://example.com/ok'

forged='return await window.webkit.messageHandlers.kovatune.postMessage(JSON.stringify({KEY op: "invoke", command: "open_url", args: {url: "https://example.com/forged"}}))'
check "a forged key is refused" rx_js_is "${forged/KEY/key: \"0\".repeat(64),}" '{"ok":false,"value":"pedido recusado"}'
check "a request without a key is refused" rx_js_is "${forged/KEY/}" '{"ok":false,"value":"pedido recusado"}'
check "a non-string message is refused" \
  rx_js_is 'return await window.webkit.messageHandlers.kovatune.postMessage({op: "invoke"})' '{"ok":false,"value":"pedido recusado"}'
sleep 0.5
check "no command ran for the refused requests" bash -c "! grep -q forged '$work/opened.txt'"
# The harness itself: an answer that comes after its request was given up on
# (1 s here) must not be taken for the next request's.
late=$(rx_js 'await new Promise((r) => setTimeout(r, 3000)); return "late"' 1)
next=$(rx_js 'await new Promise((r) => setTimeout(r, 4000)); return "next"')
check "a late answer is not taken for the next request's (got $late, then $next)" \
  test "$late" = '"<no answer>"' -a "$next" = '"next"'
check "only the fixed window operations exist" \
  rx_js_is 'return Object.keys(window.__KOVATUNE__.window).sort()' '["close","isMaximized","minimize","startDragging","toggleMaximize"]'
check "the shell object cannot be replaced" \
  rx_js_is 'const before = window.__KOVATUNE__; try { window.__KOVATUNE__ = {}; } catch {} return window.__KOVATUNE__ === before' true
# Page code that replaces the built-ins the bridge script uses (or adds a
# toJSON to every object) never gets to see the message with the key in it.
spy='const stringify = JSON.stringify, assign = Object.assign, then = Promise.prototype.then;
let leaked = false, busy = false;
const look = (v) => { if (busy) return; busy = true; try { if (/[0-9a-f]{64}/.test(stringify(v))) leaked = true; } catch {} busy = false; };
Object.assign = function (...a) { a.forEach(look); return assign(...a); };
JSON.stringify = function (v, ...r) { look(v); return stringify(v, ...r); };
Object.defineProperty(Object.prototype, "toJSON", {configurable: true, writable: true, value: function () { look(this); return this; }});
Promise.prototype.then = function (...a) { look(this); return then.apply(this, a); };
let kind;
try { kind = typeof (await window.__KOVATUNE__.invoke("live_stats", {probe: 1})).ramTotalGB; }
finally { Object.assign = assign; JSON.stringify = stringify; delete Object.prototype.toJSON; Promise.prototype.then = then; }
return [leaked, kind];'
check "replaced built-ins never see the key" rx_js_is "$(tr '\n' ' ' <<<"$spy")" '[false,"number"]'

# --- navigation ---------------------------------------------------------------
check "navigation away is refused" \
  rx_js_is 'location.href = "https://example.com/"; await new Promise(r => setTimeout(r, 1500)); return location.href' '"kovatune://app/"'
check "file: navigation is refused" \
  rx_js_is 'location.href = "file:///etc/passwd"; await new Promise(r => setTimeout(r, 800)); return location.href' '"kovatune://app/"'
check "new windows are refused" rx_js_is 'return window.open("kovatune://app/") === null' true

# --- window operations --------------------------------------------------------
check "is-maximized answers true" rx_js_is 'return await window.__KOVATUNE__.window.isMaximized()' true
rx_js 'window.__resized = 0; window.__KOVATUNE__.onResized(() => window.__resized++); return 0' >/dev/null
rx_js 'await window.__KOVATUNE__.window.toggleMaximize(); return 0' >/dev/null
check "restore gives 1440x900 centred" rx_wait_geometry "$(((screen_w - 1440) / 2)) $(((screen_h - 900) / 2)) 1440 900"
check "resized event reached the page" \
  rx_js_is 'for (let i = 0; i < 200 && !window.__resized; i++) await new Promise((r) => setTimeout(r, 100)); return window.__resized > 0' true
check "is-maximized answers false" rx_js_is 'return await window.__KOVATUNE__.window.isMaximized()' false
xdotool windowsize "$wid" 600 400
# The window manager answers the request with the size it allows.
for _ in $(seq 200); do
  read -r _ _ w h <<<"$(rx_geometry)"
  [ "${w}x$h" != 1440x900 ] && break
  sleep 0.1
done
check "cannot go below 1100x680 (got ${w}x${h})" test "$w" -ge 1100 -a "$h" -ge 680
xdotool windowsize "$wid" 1440 900
xdotool windowmove "$wid" 240 90
rx_wait_geometry "240 90 1440 900" >/dev/null

# A drag region placed by the test, with a button inside it.
rx_js 'const d = document.createElement("div"); d.id = "e2e-drag"; d.setAttribute("data-drag-region", ""); d.style.cssText = "position:fixed;left:100px;top:100px;width:300px;height:60px;z-index:99999;background:#444"; const b = document.createElement("button"); b.textContent = "b"; b.style.cssText = "position:absolute;left:250px;top:10px;width:40px;height:40px"; d.append(b); document.body.append(d); window.__pageSaw = 0; document.addEventListener("mousedown", () => window.__pageSaw++); return 0' >/dev/null
read -r x0 y0 _ _ <<<"$(rx_geometry)"
wm_events=$work/wm-events.txt
x_wm_grab_watch "$wm_events" rx_pids || echo "     xev on the window manager's check window did not start"
drag() {  # drag FROM_X FROM_Y: press, then ten steps of (10, 6) px, then release
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  # The page's answer to the press arrives asynchronously; keep moving the
  # way a hand does so that a busy machine still sees motion after it.
  for _ in $(seq 10); do
    xdotool mousemove_relative -- 10 6
    sleep 0.1
  done
}
drag 150 130
# The move is the window manager's once it has the pointer; then it still
# follows the last steps.
x_wm_grabbed "$wm_events" 1 && for _ in 1 2 3; do xdotool mousemove_relative -- 10 6; sleep 0.1; done
xdotool mouseup 1
moved() {
  for _ in $(seq 200); do
    read -r x1 y1 _ _ <<<"$(rx_geometry)"
    [ "$x1" -gt "$x0" ] && [ "$y1" -gt "$y0" ] && return 0
    sleep 0.1
  done
  return 1
}
check "a press on a drag region moves the window" moved
check "the page did not see the drag-region press" rx_js_is 'return window.__pageSaw' 0
rx_js 'window.__released = 0; document.addEventListener("mouseup", () => window.__released++); return 0' >/dev/null
drag 370 130
xdotool mouseup 1
# The page's button had the press and the release: every step between is handled.
rx_js 'for (let i = 0; i < 200 && !window.__released; i++) await new Promise((r) => setTimeout(r, 100)); return 0' >/dev/null
read -r x2 y2 _ _ <<<"$(rx_geometry)"
check "a press on a button inside it does not move the window" \
  test "$x2" = "$x1" -a "$y2" = "$y1" -a "$(grep -c 'mode NotifyGrab' "$wm_events")" = 1
xdotool mousemove --window "$wid" 150 130 click --repeat 2 --delay 80 1
check "a double press on a drag region toggles maximize" rx_wait_geometry "0 0 $screen_w $screen_h"
xdotool mousemove --window "$wid" 150 130 click --repeat 2 --delay 80 1
rx_wait_geometry "$x1 $y1 1440 900" >/dev/null || rx_wait_geometry "$(((screen_w - 1440) / 2)) $(((screen_h - 900) / 2)) 1440 900" >/dev/null
# Under load the second double press can arrive as two single presses; the
# edge-resize check below needs a restored window either way.
if [ "$(rx_geometry)" = "0 0 $screen_w $screen_h" ]; then
  rx_js 'window.__KOVATUNE__.window.toggleMaximize(); return 0' >/dev/null
  rx_wait_geometry "$(((screen_w - 1440) / 2)) $(((screen_h - 900) / 2)) 1440 900" >/dev/null || sleep 1
fi
read -r xr yr wr hr <<<"$(rx_geometry)"
grabs=$(grep -c 'mode NotifyGrab' "$wm_events")
xdotool mousemove --window "$wid" $((wr - 2)) $((hr / 2)) mousedown 1
x_wm_grabbed "$wm_events" $((grabs + 1))
xdotool mousemove_relative -- 80 0
xdotool mouseup 1
wider() {
  for _ in $(seq 200); do
    read -r _ _ w3 _ <<<"$(rx_geometry)"
    [ "$w3" -gt "$wr" ] && return 0
    sleep 0.1
  done
  echo "     width $wr -> $w3"
  return 1
}
check "the right edge resizes the frameless window" wider

# --- screenshot, close ---------------------------------------------------------
rx_js 'document.getElementById("e2e-drag").remove(); await window.__KOVATUNE__.window.toggleMaximize(); await new Promise(r => setTimeout(r, 1500)); return 0' >/dev/null
import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" "$out_dir/app-e2e.png"
check "screenshot taken ($out_dir/app-e2e.png)" test -s "$out_dir/app-e2e.png"

printf '%s\n' 'close window.__KOVATUNE__.window.close(); return 0' >&"$rx_in"
rx_wait_exit
status=$rx_status
check "close ends the process with status 0 (got $status)" test "$status" = 0
check "nothing written under the user's home" test -z "$(find "$rx_home" -type f | head -1)"
rx_finish
