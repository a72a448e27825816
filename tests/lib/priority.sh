# Sourced by scripts/test.sh and tests/suites/windows-wine.sh.
#
# Work started ahead at a lower priority takes only what the suites beside it
# leave idle; once a suite waits for it, that priority would let any other
# work on the machine hold it back, so it gets the normal one back.
#
#   restore_priority PID   renices PID and every process under it to 0 (a
#                          best effort: without the right to do so, or once
#                          they have ended, nothing changes)
restore_priority() {
  local pid=$1 child
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do restore_priority "$child"; done
  renice -n 0 -p "$pid" >/dev/null 2>&1 || true
}
