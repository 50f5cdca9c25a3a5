#!/bin/sh
# Runs a Windows program under Wine in the project's private prefix (build/wine/prefix unless
# WINEPREFIX is set). The prefix is made once; a persistent wineserver, started with every
# descriptor detached so that ctest never waits on an inherited pipe, keeps each start cheap.
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$(cd "$here/.." && pwd)/build/wine/prefix}"
. "$here/wine-env.sh"
"$here/wine-prefix.sh" || exit 1
if wineserver -p </dev/null >/dev/null 2>&1; then   # 0: a new server was started
  "$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1   # start Wine's services with fds detached
fi
exec "$WINELOADER" "$@"
