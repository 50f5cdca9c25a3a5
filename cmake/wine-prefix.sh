#!/bin/sh
# Creates the private Wine prefix once (safe when several test processes start at the same time),
# with the null graphics driver so that windows and dialogs work without a display.
#
# The test run uses several prefixes (shared, per USB slot, per network namespace, the tool's),
# and a booted prefix is 700 MB, nearly all of it Wine's own libraries. So one prefix is booted
# per checkout (build/wine/template) and every other is a copy of it (copy-prefix.sh: Wine's
# libraries hard links, the registry real copies).
set -e
: "${WINEPREFIX:?}"
[ -f "$WINEPREFIX/.ready" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
template=$(cd "$here/.." && pwd)/build/wine/template
prefix=$WINEPREFIX

boot() {
  WINEPREFIX=$1 "$WINELOADER" wineboot -i </dev/null >/dev/null 2>&1
  WINEPREFIX=$1 "$WINELOADER" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  WINEPREFIX=$1 wineserver -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$1/.ready"
}

mkdir -p "$(dirname "$prefix")" "$(dirname "$template")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.ready" ] && exit 0
rm -rf "$prefix" "$prefix.new"

if [ "$prefix" = "$template" ]; then boot "$prefix"; exit 0; fi

# The template's lock is only ever taken while holding a prefix's, never the other way round.
exec 8>"$template.lock"
flock 8
if [ ! -f "$template/.ready" ]; then
  rm -rf "$template"
  boot "$template"
fi
"$here/copy-prefix.sh" "$template" "$prefix.new"
flock -u 8
mv "$prefix.new" "$prefix"
