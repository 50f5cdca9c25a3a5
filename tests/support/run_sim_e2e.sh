#!/usr/bin/env bash
# Runs a Windows test program under Wine with its own simulated printer on a COM port.
#   run_sim_e2e.sh ROOT EXE [--transport serial|tcp] [--shim none] [gtest options]
# --transport tcp: the printer listens on TCP 127.0.0.1 instead of a COM port.
# --shim none leaves the modem lines unreadable (a plain pseudo-terminal); otherwise the
# simulator drives CTS and DSR. The end-to-end suites share one prefix of their own, so that
# tests which unregister the libraries never pull a class away under them.
set -uo pipefail
root=$1; exe=$2; shift 2
shim=()
link=(--com auto)
if [ "${1:-}" = "--transport" ]; then
  [ "$2" = tcp ] && link=(--tcp)
  shift 2
fi
if [ "${1:-}" = "--shim" ]; then shim=(--shim "$2"); shift 2; fi
WINEPREFIX=${E2E_WINEPREFIX:-$root/build/wine/prefix-e2e}
export WINEPREFIX
# A crash ends the run at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1
exec "$root/sim/run-with-sim.sh" "${link[@]}" "${shim[@]}" -- "$root/cmake/wine-run.sh" "$exe" "$@"
