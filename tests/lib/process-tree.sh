# Sourced by scripts/test.sh, tests/suites/windows-wine.sh and
# tests/e2e-real/lib.sh: a process and everything it started.
#
#   tree_pids PID          PID and every process under it, parents first
#   restore_priority PID   renices that whole tree to 0 (a best effort:
#                          without the right to do so, or once they have
#                          ended, nothing changes)
#   kill_tree PID          ends that whole tree (SIGTERM)
#
# Work started ahead at a lower priority takes only what the suites beside it
# leave idle; once a suite waits for it, that priority would let any other
# work on the machine hold it back, so it gets the normal one back. A build
# started ahead and given up on must not go on compiling by itself: killing
# only its script would leave its ninja running.
tree_pids() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_pids "$child"; done
}
restore_priority() {
  local pid
  for pid in $(tree_pids "$1"); do renice -n 0 -p "$pid" >/dev/null 2>&1; done
  return 0
}
kill_tree() {
  # shellcheck disable=SC2046 # one pid per word
  kill $(tree_pids "$1") 2>/dev/null
  return 0
}
