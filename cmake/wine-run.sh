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
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$(cd "$here/.." && pwd)/build/wine/prefix}"
. "$here/wine-env.sh"
"$here/wine-prefix.sh" || exit 1
(
  flock 9
  # Neither may keep the lock's descriptor: they outlive this start.
  if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then   # 0: a new server was started
    "$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.server-lock" </dev/null >/dev/null 2>&1

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
trap 'kill "$pid" 2>/dev/null; exit 130' INT TERM
"$WINELOADER" "$@" >"$out" 2>&1 &
pid=$!
tail -s 0.1 -n +1 --pid="$pid" -f "$out"
wait "$pid"
