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
