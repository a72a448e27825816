# Sourced by the suites that start a program and wait for it to end.
# wait_exit PID SECONDS: sets exit_status to PID's exit status, or to
# "timeout" when it has not ended by then. PID must be a child of this shell
# (not for $(...): a subshell cannot wait for it).
wait_exit() {
  local pid=$1 tenths=$(($2 * 10))
  exit_status=timeout
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      exit_status=$?
      return
    fi
    sleep 0.1
  done
}
