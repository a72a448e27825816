# Shared by the real-app suite, the soak and the app benchmark: an Xvfb
# display with openbox, and the real app's test build started with its test
# automation (KOVATUNE_TEST_AUTOMATION=1: one "ID BODY" line on stdin runs a
# JavaScript function body in the page, answered by a "result ID {...}" line
# on stdout).
#
# Source it, then: rx_start_x; rx_start_app [WRAPPER...]; rx_js BODY ...
# Everything started here is ended by rx_cleanup (installed as EXIT trap).

rx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rx_build=${KOVATUNE_BUILD_DIR:-$rx_root/build}
rx_app=${KOVATUNE_APP:-$rx_build/src/host/app/kovatune-identificador-test}
rx_work=$(mktemp -d)
. "$rx_root/tests/lib/x-display.sh"
. "$rx_root/tests/lib/wait-exit.sh"
. "$rx_root/tests/lib/process-tree.sh"
rx_pids=()
rx_screen_w=1920
rx_screen_h=1080

rx_cleanup() {
  local pid
  for pid in "${rx_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${rx_pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$rx_work"
}
trap rx_cleanup EXIT

rx_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
  done
}

# Xvfb on a display it picks itself (no race with other suites), then openbox.
rx_start_x() {
  rx_need Xvfb openbox xdotool xprop xwininfo xdpyinfo xev jq
  X_DISPLAY_SIZE=${rx_screen_w}x${rx_screen_h} x_display_start "$rx_work" rx_pids ||
    { echo "Xvfb did not start"; cat "$rx_work/xvfb.log"; exit 1; }
}

# A fake xdg-open first on PATH: each start appends its arguments (one per
# line, then "--") to $rx_work/opened.txt.
rx_fake_url_handler() {
  mkdir -p "$rx_work/bin"
  cat >"$rx_work/bin/xdg-open" <<SH
#!/bin/sh
{ for a in "\$@"; do printf '%s\n' "\$a"; done; echo --; } >> "$rx_work/opened.txt"
SH
  chmod +x "$rx_work/bin/xdg-open"
  : >"$rx_work/opened.txt"
}

# rx_start_app [WRAPPER...]: starts the app (optionally under a wrapper such
# as strace) with an empty home and temp folder of its own (the scan reads the
# temp folder: the machine's /tmp may hold millions of entries) and the fake
# URL handler on PATH. Sets rx_app_pid (the wrapper's pid when wrapped),
# rx_in, rx_out.
rx_start_app() {
  [ -x "$rx_app" ] || { echo "$rx_app is not built (scripts/build.sh builds it)"; exit 1; }
  rx_home=$rx_work/home
  mkdir -p "$rx_home" "$rx_work/tmp"
  rx_fake_url_handler
  rx_start_ms=$(date +%s%3N)
  coproc RXAPP {
    exec env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$rx_home" \
      TMPDIR="$rx_work/tmp" PATH="$rx_work/bin:$PATH" KOVATUNE_TEST_AUTOMATION=1 \
      "$@" "$rx_app" 2>"$rx_work/app.stderr"
  }
  rx_app_pid=$RXAPP_PID
  rx_pids+=("$rx_app_pid")
  exec {rx_in}>&"${RXAPP[1]}" {rx_out}<&"${RXAPP[0]}"
}

# Reads app output until a line starts with PREFIX, for at most SECONDS in
# all; prints the rest of that line. Other lines (an answer to an earlier
# request that was given up on) are passed over.
rx_expect() {
  local prefix=$1 deadline=$((SECONDS + ${2:-30})) line
  while [ "$SECONDS" -lt "$deadline" ] &&
    IFS= read -r -t "$((deadline - SECONDS))" -u "$rx_out" line; do
    if [[ $line == "$prefix "* ]]; then
      printf '%s\n' "${line#"$prefix "}"
      return 0
    fi
  done
  return 1
}

# Runs one async function body in the page; prints its JSON value (sorted).
# Each request carries an id of its own (microseconds since the epoch: calls
# in $(...) cannot share a counter) and only the answer with that id is taken,
# so one answer that came too late fails one check, not all the later ones.
rx_js() {
  local id=${EPOCHREALTIME//[!0-9]/} reply
  # One line per request: the automation reads line by line.
  printf '%s %s\n' "$id" "${1//$'\n'/ }" >&"$rx_in"
  reply=$(rx_expect "result $id" "${2:-30}") || { echo '"<no answer>"'; return 1; }
  jq -cS 'if .ok then .value else {error: .error} end' <<<"$reply"
}

# rx_js_is BODY EXPECTED_JSON: for `check`.
rx_js_is() {
  local got
  got=$(rx_js "$1")
  if [ "$got" != "$2" ]; then echo "     got ${got:0:300}, want $2"; return 1; fi
}

# Waits up to 10 s for the app to end; sets rx_status to its exit status or
# "timeout". (Not for $(...): a subshell cannot wait for the app.)
rx_wait_exit() {
  wait_exit "$rx_app_pid" 10
  rx_status=$exit_status
}

# Closing line of a suite that sourced tests/lib/checks.sh; the app's stderr
# when something failed.
rx_finish() {
  if [ "$failed" -gt 0 ] && [ -s "$rx_work/app.stderr" ]; then
    echo "--- app stderr"
    head -20 "$rx_work/app.stderr"
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

rx_find_window() {
  rx_wid=
  for _ in $(seq 100); do
    rx_wid=$(xdotool search --onlyvisible --name '^Kovatune · Identificador$' 2>/dev/null | head -1)
    [ -n "$rx_wid" ] && return 0
    sleep 0.1
  done
  return 1
}

rx_geometry() {  # "X Y W H" of the app window (no frame: outer = inner)
  local info
  info=$(xwininfo -id "$rx_wid" 2>/dev/null) || return 1
  printf '%s %s %s %s\n' \
    "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
    "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
    "$(awk '/^ *Width:/ {print $2}' <<<"$info")" \
    "$(awk '/^ *Height:/ {print $2}' <<<"$info")"
}

rx_wait_geometry() {  # up to 20 s for the window manager
  local g
  for _ in $(seq 200); do
    g=$(rx_geometry)
    [ "$g" = "$1" ] && return 0
    sleep 0.1
  done
  echo "     geometry $g, want $1"
  return 1
}

# Waits (bounded, 120 s unless told: the first scan of a big machine under
# strace on a loaded one) for the dashboard; prints the page's clock (ms since
# the epoch) at the moment it appeared.
rx_wait_dashboard() {
  rx_js 'if (document.querySelector(".top")) return window.__rxShown || Date.now();
    return await new Promise((done) => {
      const seen = () => { if (document.querySelector(".top")) { window.__rxShown = Date.now(); obs.disconnect(); done(window.__rxShown); return true; } return false; };
      const obs = new MutationObserver(seen);
      obs.observe(document, {childList: true, subtree: true});
      seen();
    })' "${1:-120}"
}

# Process tree figures, summed over a pid and all its descendants.
rx_descendants() { tree_pids "$1"; }
# rx_tree_sum PID FILE AWK: adds up what AWK prints from /proc/<pid>/FILE of
# each live process in the tree.
rx_tree_sum() {
  local sum=0 pid v
  for pid in $(rx_descendants "$1"); do
    v=$(awk "$3" /proc/"$pid"/"$2" 2>/dev/null)
    sum=$((sum + ${v:-0}))
  done
  echo "$sum"
}
rx_tree_rss_kb() { rx_tree_sum "$1" status '/^VmRSS:/ {print $2}'; }
rx_tree_pss_kb() { rx_tree_sum "$1" smaps_rollup '/^Pss:/ {print $2}'; }
# utime + stime, in clock ticks
rx_tree_cpu_ticks() { rx_tree_sum "$1" stat '{sub(/.*\) /, ""); print $12 + $13}'; }
