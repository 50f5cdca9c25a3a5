#!/usr/bin/env bash
# Runs the CSerialPort end-to-end tests under Wine against the simulated printer on a COM port.
#   run_serial_e2e.sh ROOT EXE [--shim none] [gtest options]
# --shim none leaves the modem lines unreadable, so the port finds CTS off and detects the
# power through its status probe; otherwise the simulator drives CTS and DSR.
set -uo pipefail
root=$1; exe=$2; shift 2
shim=()
if [ "${1:-}" = "--shim" ]; then shim=(--shim "$2"); shift 2; fi
: "${WINEPREFIX:=$root/build/wine/prefix}"
export WINEPREFIX
# A crash ends the run at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1
exec "$root/sim/run-with-sim.sh" --com auto "${shim[@]}" -- "$root/cmake/wine-run.sh" "$exe" "$@"
