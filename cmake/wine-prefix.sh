#!/bin/sh
# Creates the private Wine prefix once (safe when several test processes start at the same time),
# with the null graphics driver so that windows and dialogs work without a display.
#
# The test run uses several prefixes (shared, per USB slot, per network namespace, the tool's),
# and a booted prefix is 700 MB, nearly all of it Wine's own libraries. So one prefix is booted
# per checkout (build/wine/template) and every other is a copy of it (copy-prefix.sh: Wine's
# libraries hard links, the registry real copies).
#
# A step that fails says which on stderr (with what Wine said while booting) and ends with 1.
: "${WINEPREFIX:?}"
[ -f "$WINEPREFIX/.ready" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
template=$(cd "$here/.." && pwd)/build/wine/template
prefix=$WINEPREFIX

fail() { echo "wine-prefix: $prefix: $*" >&2; exit 1; }

# Wine's own words go to a log beside the prefix, shown only when the boot fails.
boot() {
  log=$1.boot-log
  WINEPREFIX=$1 "$WINELOADER" wineboot -i </dev/null >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; fail "wineboot -i failed for $1"; }
  WINEPREFIX=$1 "$WINELOADER" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; fail "could not select the null graphics driver in $1"; }
  WINEPREFIX=$1 wineserver -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$1/.ready" || fail "could not mark $1 ready"
}

mkdir -p "$(dirname "$prefix")" "$(dirname "$template")" || fail "could not make its folder"
exec 9>"$prefix.lock" || fail "could not open its lock $prefix.lock"
flock 9 || fail "could not take its lock"
[ -f "$prefix/.ready" ] && exit 0
rm -rf "$prefix" "$prefix.new" || fail "could not remove an unfinished prefix"

if [ "$prefix" = "$template" ]; then boot "$prefix"; exit 0; fi

# The template's lock is only ever taken while holding a prefix's, never the other way round.
exec 8>"$template.lock" || fail "could not open the template's lock"
flock 8 || fail "could not take the template's lock"
if [ ! -f "$template/.ready" ]; then
  rm -rf "$template" || fail "could not remove an unfinished template"
  boot "$template"
fi
"$here/copy-prefix.sh" "$template" "$prefix.new" || fail "could not copy the template $template"
flock -u 8
mv "$prefix.new" "$prefix" || fail "could not move the copy into place"
