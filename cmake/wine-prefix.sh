#!/bin/sh
# Creates the private Wine prefix once (safe when several test processes start at the same time),
# with the null graphics driver so that windows and dialogs work without a display.
set -e
: "${WINEPREFIX:?}"
[ -f "$WINEPREFIX/.ready" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/.ready" ] && exit 0
"$WINELOADER" wineboot -i </dev/null >/dev/null 2>&1
"$WINELOADER" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
touch "$WINEPREFIX/.ready"
