#!/bin/sh
# Runs a Windows program under Wine in the project's private prefix (build/wine/prefix unless
# WINEPREFIX is set). The prefix is made once; a persistent wineserver keeps each start cheap.
#
# The server and Wine's services (services.exe and the services it starts) outlive the program
# and keep whatever descriptors their starter had. Started by a test, they would hold ctest's
# output pipe open and the test would never end. So they are started here, under a lock that
# every concurrent start waits for, by a Wine process with every descriptor detached, before
# the program runs.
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
exec "$WINELOADER" "$@"
