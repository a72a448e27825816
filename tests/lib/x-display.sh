# Sourced by the suites that need a real X display: Xvfb on a display number
# it picks itself (no race with other suites), then openbox, which maximize,
# move and resize need.
# x_display_start WORK-DIR PID-ARRAY-NAME: exports DISPLAY, appends the two
# process ids to the named array (the caller ends them) and returns non-zero
# when Xvfb does not start.
x_display_start() {
  local work=$1
  local -n started=$2
  mkdir -p "$work/wm-home"
  Xvfb -displayfd 1 -screen 0 "${X_DISPLAY_SIZE:-1920x1080}x24" -nolisten tcp \
    >"$work/display" 2>"$work/xvfb.log" &
  started+=($!)
  local n=
  for _ in $(seq 100); do
    n=$(head -1 "$work/display" 2>/dev/null)
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || return 1
  export DISPLAY=:$n
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  HOME=$work/wm-home openbox >"$work/openbox.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  # openbox manages new windows a moment after its check window appears.
  sleep 1
}

# A move or resize the window manager takes over (from a client's
# _NET_WM_MOVERESIZE) starts with its pointer grab on its check window
# (_NET_SUPPORTING_WM_CHECK), which then gets an EnterNotify in mode
# NotifyGrab: that is its acknowledgement, however loaded the machine.
# x_wm_grab_watch FILE PID-ARRAY-NAME: xev records that window's events in
# FILE (its pid goes into the named array); returns once xev listens, which a
# property change on the window shows, or non-zero after 30 s.
x_wm_grab_watch() {
  local file=$1
  local -n watchers=$2
  local wm
  wm=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}')
  : >"$file"
  xev -id "$wm" -event mouse -event property >"$file" 2>&1 &
  watchers+=($!)
  for _ in $(seq 300); do
    xprop -id "$wm" -f _KOVATUNE_TEST_PING 8s -set _KOVATUNE_TEST_PING listening
    grep -q PropertyNotify "$file" && return 0
    sleep 0.1
  done
  return 1
}
# x_wm_grabbed FILE [COUNT]: up to 30 s for the COUNT-th grab (default 1).
x_wm_grabbed() {
  for _ in $(seq 300); do
    [ "$(grep -c 'mode NotifyGrab' "$1")" -ge "${2:-1}" ] && return 0
    sleep 0.1
  done
  echo "     the window manager did not take the pointer over"
  return 1
}
