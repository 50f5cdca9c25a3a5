#!/usr/bin/env bash
# Runs the drawer tests under Wine with the simulated printer on a COM port.
#   run_drawer_e2e.sh ROOT EXE [gtest options]
set -uo pipefail
root=$1; exe=$2; shift 2
: "${WINEPREFIX:=$root/build/wine/prefix}"
export WINEPREFIX
# A crash ends the run at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1
exec "$root/sim/run-with-sim.sh" --com auto -- "$root/cmake/wine-run.sh" "$exe" "$@"
