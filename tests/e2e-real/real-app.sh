#!/usr/bin/env bash
# The real app as a user meets it, under Xvfb + openbox: start-up calls and
# the dashboard with this machine's data, live polling, links leaving through
# the send modal, the page's window buttons and title bar, zoom keys, a file
# drop, and network silence. Pointer and keyboard input is real (XTEST via
# xdotool); the page is read through the app's test automation
# (KOVATUNE_TEST_AUTOMATION=1, stdin/stdout). The whole run is traced with
# strace for connect() calls of the app and its web processes.
#
#   tests/e2e-real/real-app.sh
#
# Prints one line per check and "N passed, N failed"; about 90 s.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
rx_need strace /usr/bin/python3

. "$(dirname "$0")/../lib/checks.sh"

rx_start_x
# Network syscalls of the whole process tree; seccomp keeps the cost low.
rx_start_app strace -f --seccomp-bpf -e trace=connect -o "$rx_work/net.trace"

loaded=$(rx_expect load-finished 60)
check "page finishes loading on the private origin" test "${loaded#* }" = "kovatune://app/"
[ -n "$loaded" ] || rx_finish
rx_find_window || { echo "window not found"; failed=$((failed + 1)); rx_finish; }

# --- start-up: the three calls answered, the dashboard with real data ---------
shown=$(rx_wait_dashboard 120)
check "the dashboard replaces the loading screen" test -n "$shown" -a "$shown" != '"<no answer>"'
shown_s=$SECONDS

host=$(hostname)
check "top bar shows this machine's name ($host)" \
  rx_js_is 'return document.querySelector(".top .host b").textContent' "\"$host\""
inventory=$(rx_js 'return await window.__KOVATUNE__.invoke("sys_info")')
cpu=$(jq -r '.cpu // ""' <<<"$inventory")
model=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo)
check "sys_info names this machine's processor ($cpu)" \
  test -n "$cpu" -a "${cpu%% *}" = "${model%% *}"
check "the hardware card shows that processor" \
  rx_js_is "return document.body.innerText.includes($(jq -c '.cpu' <<<"$inventory"))" true
mem_kb=$(awk '/^MemTotal/ {print $2}' /proc/meminfo)
check "live_stats reports this machine's memory" \
  rx_js_is "const s = await window.__KOVATUNE__.invoke(\"live_stats\"); return Math.abs(s.ramTotalGB - $mem_kb / 1048576) < 0.6" true
games=$(rx_js 'return (await window.__KOVATUNE__.invoke("games_list")).length')
if [ "$games" = 0 ]; then
  check "games section shows its empty text (no games here)" \
    rx_js_is 'return !!document.querySelector(".games .empty")' true
else
  check "games section lists the $games games found" \
    rx_js_is 'return document.querySelectorAll(".games .gm").length' "$games"
fi
scan=$(rx_js 'const r = await window.__KOVATUNE__.invoke("scan_pc"); return r === null ? "none" : r.checks.length')
if [ "$scan" = '"none"' ]; then
  check "scan gave nothing: the hero says it could not verify" \
    rx_js_is 'return document.querySelector(".hero h1").textContent' '"Não foi possível verificar o sistema"'
else
  check "scan answered ($scan checks): the hero shows the verification" \
    rx_js_is 'return document.querySelector(".hero").textContent.includes("A verificação encontrou")' true
fi

# --- live polling --------------------------------------------------------------
samples=$(rx_js 'const seen = []; for (let i = 0; i < 7; i++) {
    const card = document.querySelector(".lives .lc");
    seen.push(card.querySelector(".lc-h").textContent + "|" + card.querySelector(".lc-v").textContent + "|" + card.querySelector(".spark path:last-of-type").getAttribute("d"));
    await new Promise((r) => setTimeout(r, 1000)); }
  return seen' 30)
check "the first live card is the CPU" test "$(jq -r '.[0] | split("|")[0] | startswith("CPU")' <<<"$samples")" = true
check "the CPU value is a percentage" test "$(jq -r '[.[] | split("|")[1] | test("^[0-9]+")] | all' <<<"$samples")" = true
distinct=$(jq '[.[] | split("|")[2]] | unique | length' <<<"$samples")
check "the CPU card moved with live polling over 7 s ($distinct distinct sparklines)" test "$distinct" -ge 5

# --- links: the send modal, and a refused link -----------------------------------
click() {  # click CSS-SELECTOR: a real pointer click at the element's centre
  local xy
  # Waits for the element (React may still be rendering it) and scrolls it into
  # view at once: the page's smooth scrolling would still be moving it.
  xy=$(rx_js "let e = null; for (let i = 0; i < 200 && !(e = document.querySelector($(jq -Rn --arg s "$1" '$s'))); i++)
      await new Promise((r) => setTimeout(r, 100));
    if (!e) return null;
    e.scrollIntoView({block: \"center\", behavior: \"instant\"}); await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]")
  [ "$xy" != null ] || { echo "     no element $1"; return 1; }
  xdotool mousemove --window "$rx_wid" "$(jq '.[0]' <<<"$xy")" "$(jq '.[1]' <<<"$xy")" click 1
}
opened_links() { awk '$0 != "--"' "$rx_work/opened.txt"; }
wait_opened() {  # wait_opened COUNT: up to 20 s
  for _ in $(seq 200); do
    [ "$(grep -c '^--$' "$rx_work/opened.txt")" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

click ".send .btn-wa"
message=$(rx_js 'for (let i = 0; i < 200 && !document.querySelector(".m-send pre.msg"); i++)
    await new Promise((r) => setTimeout(r, 100));
  return document.querySelector(".m-send pre.msg")?.textContent ?? null' 30)
check "the WhatsApp send modal shows the analysis" test "$(jq 'type == "string" and length > 100' <<<"$message")" = true
want=$(rx_js 'const m = document.querySelector(".m-send pre.msg").textContent; return ["https://wa.me/", "?text=" + encodeURIComponent(m)]')
click ".m-send .m-acts .btn-wa"
wait_opened 1
got=$(opened_links | head -1)
check "WhatsApp Web reaches the URL handler as one argument" test "$(grep -c . "$rx_work/opened.txt")" = 2
check "with the exact link (wa.me, the message encoded)" \
  test "${got#https://wa.me/}" != "$got" -a "?text=${got#*\?text=}" = "$(jq -r '.[1]' <<<"$want")"
buttons=$(rx_js 'return document.querySelectorAll(".m-send .m-acts .btn-wa").length')
if [ "$buttons" = 2 ]; then
  click ".m-send .m-acts .btn-wa ~ .btn-wa"
  wait_opened 2
  check "WhatsApp do PC reaches the handler with a whatsapp: link" \
    bash -c "awk '\$0 != \"--\"' '$rx_work/opened.txt' | sed -n 2p | grep -q '^whatsapp://send?phone='"
fi
rx_js 'document.querySelector(".m-send .m-x")?.click(); return 0' >/dev/null
before=$(grep -c '^--$' "$rx_work/opened.txt")
check "a file: link from the page is refused" \
  rx_js_is 'try { await window.__KOVATUNE__.invoke("open_url", {url: "file:///etc/passwd"}); return "opened" } catch (e) { return e }' '"link nao permitido"'
check "a javascript: link from the page is refused" \
  rx_js_is 'try { await window.__KOVATUNE__.invoke("open_url", {url: "javascript:alert(1)"}); return "opened" } catch (e) { return e }' '"link nao permitido"'
check "a link with capital HTTPS is refused" \
  rx_js_is 'try { await window.__KOVATUNE__.invoke("open_url", {url: "HTTPS://example.com"}); return "opened" } catch (e) { return e }' '"link nao permitido"'
sleep 1
check "refused links started nothing" test "$(grep -c '^--$' "$rx_work/opened.txt")" = "$before"

# --- zoom keys and Ctrl+wheel ------------------------------------------------------
zoom_state='return [innerWidth, innerHeight, devicePixelRatio, visualViewport.scale, document.documentElement.clientWidth]'
z0=$(rx_js "$zoom_state")
# The page notes the wheel turns and keys it gets: once it has seen the last
# of them, the window has handled them all (a zoom included).
rx_js 'window.__seen = {wheel: 0, codes: []}; addEventListener("wheel", () => window.__seen.wheel++, true);
  addEventListener("keydown", (e) => window.__seen.codes.push(e.code), true); return 0' >/dev/null
seen() {  # seen JS-CONDITION: up to 20 s for the page to have had those events
  rx_js "for (let i = 0; i < 200 && !($1); i++) await new Promise((r) => setTimeout(r, 100)); return $1" 30 | grep -qx true ||
    echo "     the page has not seen: $1 ($(rx_js 'return window.__seen'))"
}
xdotool mousemove --window "$rx_wid" 900 500
xdotool keydown ctrl click 4 click 4 click 4 click 5 keyup ctrl
seen 'window.__seen.wheel >= 4'
check "Ctrl+wheel does not zoom" rx_js_is "$zoom_state" "$z0"
xdotool key --window "$rx_wid" ctrl+equal ctrl+plus ctrl+shift+equal ctrl+KP_Add
seen 'window.__seen.codes.includes("NumpadAdd")'
check "Ctrl+= and Ctrl++ do not zoom" rx_js_is "$zoom_state" "$z0"
xdotool key --window "$rx_wid" ctrl+minus ctrl+KP_Subtract ctrl+0
seen 'window.__seen.codes.includes("Digit0")'
check "Ctrl+- and Ctrl+0 do not zoom" rx_js_is "$zoom_state" "$z0"

# --- a real file drop (X drag and drop from a GTK drag source) ----------------------
echo "not a page" >"$rx_work/dropped.txt"
rx_js 'window.__drops = []; for (const t of ["dragenter", "dragover", "drop"]) window.addEventListener(t, (e) => window.__drops.push(t + ":" + e.defaultPrevented)); return 0' >/dev/null
/usr/bin/python3 "$(dirname "$0")/drag_source.py" "$rx_work/dropped.txt" >"$rx_work/drag.out" 2>"$rx_work/drag.err" &
drag_pid=$!
rx_pids+=("$drag_pid")
drag_said() {  # drag_said WORD: up to 20 s for the drag source to print it
  for _ in $(seq 200); do grep -qsx "$1" "$rx_work/drag.out" && return 0; sleep 0.1; done
  echo "     the drag source did not say $1"
  return 1
}
drag_said ready
# Press on the source, pass GTK's drag threshold slowly, then carry the file
# over the middle of the page and let go.
xdotool mousemove 60 60 mousedown 1
drag_said pressed
for _ in 1 2 3 4 5; do xdotool mousemove_relative 4 4; sleep 0.1; done
drag_said drag-begin
for step in $(seq 1 12); do xdotool mousemove $((80 + step * 68)) $((80 + step * 35)); sleep 0.05; done
xdotool mousemove 905 505
sleep 0.5
xdotool mouseup 1
drag_said drag-end
check "a file was dragged over the page and released" grep -qs drag-end "$rx_work/drag.out"
echo "     page saw: $(rx_js 'return [...new Set(window.__drops)]')"
check "a file drop does not navigate" \
  rx_js_is 'return [location.href, !!document.querySelector(".top")]' '["kovatune://app/",true]'
kill "$drag_pid" 2>/dev/null

# --- network silence over start-up and a minute of dashboard time -----------------
left=$((60 - (SECONDS - shown_s)))
[ "$left" -gt 0 ] && sleep "$left"
check "the page loaded nothing outside the private origin" \
  rx_js_is 'return performance.getEntriesByType("resource").map((e) => e.name).filter((n) => !n.startsWith("kovatune://app/"))' '[]'
inet=$(grep -E 'connect\(.*AF_INET6?' "$rx_work/net.trace" | head -3)
check "no internet socket was connected by the app or its web processes ($(grep -c 'connect(' "$rx_work/net.trace") connects, all local)" \
  test -z "$inet"
[ -z "$inet" ] || echo "     $inet"

# --- window buttons of the page (real clicks) and the title bar ---------------------
full="0 0 $rx_screen_w $rx_screen_h"
restored="$(((rx_screen_w - 1440) / 2)) $(((rx_screen_h - 900) / 2)) 1440 900"
check "starts maximized" rx_wait_geometry "$full"
click '.wbtns button[title="Restaurar"]'
check "the restore button gives the 1440x900 window" rx_wait_geometry "$restored"
check "the button now offers to maximize" rx_js_is 'for (let i = 0; i < 200 && !document.querySelector(".wbtns button[title=\"Maximizar\"]"); i++) await new Promise((r) => setTimeout(r, 100)); return !!document.querySelector(".wbtns button[title=\"Maximizar\"]")' true
click '.wbtns button[title="Maximizar"]'
check "the maximize button maximizes" rx_wait_geometry "$full"
fill=$(rx_js 'const r = document.querySelector(".top-fill").getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]')
xdotool mousemove --window "$rx_wid" "$(jq '.[0]' <<<"$fill")" "$(jq '.[1]' <<<"$fill")" click --repeat 2 --delay 80 1
check "a double press on the title bar restores" rx_wait_geometry "$restored"
fill=$(rx_js 'const r = document.querySelector(".top-fill").getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]')
xdotool mousemove --window "$rx_wid" "$(jq '.[0]' <<<"$fill")" "$(jq '.[1]' <<<"$fill")" click --repeat 2 --delay 80 1
check "and again maximizes" rx_wait_geometry "$full"
click '.wbtns button[title="Minimizar"]'
hidden() { for _ in $(seq 200); do xprop -id "$rx_wid" _NET_WM_STATE | grep -q HIDDEN && return 0; sleep 0.1; done; return 1; }
check "the minimize button minimizes" hidden
xdotool windowactivate --sync "$rx_wid" 2>/dev/null || xdotool windowmap "$rx_wid"
for _ in $(seq 200); do xprop -id "$rx_wid" _NET_WM_STATE | grep -q HIDDEN || break; sleep 0.1; done
check "the window comes back maximized" rx_wait_geometry "$full"

click '.wbtns button[title="Fechar"]'
rx_wait_exit
status=$rx_status
check "the close button ends the process with status 0 (got $status)" test "$status" = 0
check "nothing written under the app's home" test -z "$(find "$rx_home" -type f | head -1)"
rx_finish
