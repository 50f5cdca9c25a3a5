# Sourced by the runner scripts that start a helper process beside a test command (the simulated
# printer, the USB bridge): whether it has ended, its exit status, waiting for it to serve and
# stopping it; and the command itself, which a stop of the script is passed on to.

# Whether a child of ours has ended (a child that ended and was not waited for still answers
# kill -0).
child_ended() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}

# child_reap PID STATUS-VAR: once the child has ended, its exit status goes to STATUS-VAR (taken in
# this shell, so only once); a running child leaves it empty.
child_reap() {
  local -n status_var=$2
  if [ -n "$1" ] && [ -z "$status_var" ] && child_ended "$1"; then
    wait "$1" 2>/dev/null
    status_var=$?
  fi
}

# child_serves PID FILE PATTERN: until the child writes a line matching PATTERN (grep -x) to FILE
# or ends. The bound is only for a child that hangs in its start: a start on a loaded machine
# takes seconds, never a minute.
child_serves() {
  local _
  for _ in $(seq 1 3000); do
    grep -qx "$3" "$2" 2>/dev/null && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.02
  done
  grep -qx "$3" "$2" 2>/dev/null
}

# child_stop PID: asks it to end, gives it 5 s, then kills it.
child_stop() {
  local _
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 1 250); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# run_command COMMAND...: runs it in the background, so that a signal is taken while it runs, and
# returns its status.
cmdpid=""
run_command() {
  local rc
  "$@" &
  cmdpid=$!
  wait "$cmdpid"
  rc=$?
  cmdpid=""
  return "$rc"
}

# For a script stopped by a signal, once it has said so: passes the stop on to the running
# command, waits for it and ends the script with 130.
command_stopped() {
  if [ -n "$cmdpid" ]; then
    kill -TERM "$cmdpid" 2>/dev/null
    wait "$cmdpid" 2>/dev/null
  fi
  exit 130
}
