#!/usr/bin/env bash
# Runs an output-engine program under Wine against the simulated printer on a COM port.
#   run_output_e2e.sh ROOT EXE [options for EXE]
set -uo pipefail
root=$1; exe=$2; shift 2
: "${WINEPREFIX:=$root/build/wine/prefix}"
export WINEPREFIX
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1
exec "$root/sim/run-with-sim.sh" --com auto -- "$root/cmake/wine-run.sh" "$exe" "$@"
