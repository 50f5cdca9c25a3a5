#!/bin/sh
# Runs a Windows program under Wine in the project's private prefix (build/wine/prefix unless
# WINEPREFIX is set). The prefix is made once; a persistent wineserver keeps each start cheap.
#
# The server and Wine's services outlive the program and keep the descriptors of whichever Wine
# process started them. Holding a test's output pipe, they would keep ctest waiting until its
# timeout although the test had ended. So they are started here, under a lock, by a Wine process
# with every descriptor detached; and since a server that is just going away can still make the
# program start them itself, the program writes to a file that is relayed to our output until
# the program ends, never to the pipe itself.
#
# Every end that is not a plain success says why on stderr: a program that failed or crashed (its
# status), one killed by a signal, a stop from outside. WINE_RUN_LIMIT (seconds: the test's own
# time limit, which cmake/testing.cmake hands every Windows test) stops a program that is still
# running shortly before that limit and says so: ctest's own timeout kills without a word.
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$(cd "$here/.." && pwd)/build/wine/prefix}"
. "$here/wine-env.sh"
"$here/wine-prefix.sh" || { echo "wine-run: no Wine prefix $WINEPREFIX (see above)" >&2; exit 1; }
(
  flock 9
  # Neither may keep the lock's descriptor: they outlive this start.
  if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then   # 0: a new server was started
    "$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.server-lock" </dev/null >/dev/null 2>&1

name=${1##*/}
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || { echo "wine-run: no temporary file" >&2; exit 1; }
pid=
relay=
watchdog=
finish() {
  if [ -n "$watchdog" ]; then kill "$watchdog" 2>/dev/null; fi
  rm -f "$out"
}
trap finish EXIT
on_signal() {
  echo "wine-run: stopped by SIG$1 while $name ran: ending it" >&2
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    kill -KILL "$pid" 2>/dev/null
  fi
  [ -n "$relay" ] && wait "$relay"
  finish
  exit 130
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
"$WINELOADER" "$@" >"$out" 2>&1 &
pid=$!

# The watchdog: a subshell whose sleep holds none of our descriptors, so that nothing of it keeps
# ctest's pipe open once the program has ended and it is killed.
if [ -n "${WINE_RUN_LIMIT:-}" ] && [ "$WINE_RUN_LIMIT" -gt 0 ] 2>/dev/null; then
  margin=$((WINE_RUN_LIMIT / 20))
  [ "$margin" -lt 10 ] && margin=10
  after=$((WINE_RUN_LIMIT - margin))
  [ "$after" -lt 1 ] && after=1
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    began=$(date +%s)
    sleep "$after" </dev/null >/dev/null 2>&1 &
    nap=$!
    wait "$nap"
    # A nap ended early (its sleep killed from outside) is no time-out.
    [ $(($(date +%s) - began)) -ge "$after" ] || exit 0
    kill -0 "$pid" 2>/dev/null || exit 0
    echo "wine-run: $name still running after $after s, $margin s before the test's time limit of $WINE_RUN_LIMIT s: stopping it (the last lines above show where it was)" >&2
    kill -TERM "$pid" 2>/dev/null
    sleep 5 </dev/null >/dev/null 2>&1
    kill -KILL "$pid" 2>/dev/null
  ) &
  watchdog=$!
fi

# In the background, so that a signal is taken at once, not only once the program has ended.
tail -s 0.1 -n +1 --pid="$pid" -f "$out" &
relay=$!
wait "$pid"
rc=$?
wait "$relay"
if [ "$rc" -ne 0 ]; then
  # Wine ends a process with the low byte of its Windows exit code; a shell reports a process
  # killed by signal N as 128+N.
  case $rc in
    3) why="abort() or a failed assertion (exit code 3)" ;;
    5) why="an unhandled exception, access violation? (exit code 0x...05)" ;;
    9) why="a fast fail or stack buffer overrun? (exit code 0x...09)" ;;
    253) why="a stack overflow? (exit code 0x...FD)" ;;
    *) if [ "$rc" -gt 128 ] && sig=$(kill -l $((rc - 128)) 2>/dev/null); then
         why="killed by SIG$sig, or exit code $rc"
         [ "$sig" = KILL ] && why="$why (SIGKILL: out of memory, or a stop from outside)"
       else
         why="exit code $rc"
       fi ;;
  esac
  echo "wine-run: $name ended with status $rc: $why" >&2
fi
exit "$rc"
