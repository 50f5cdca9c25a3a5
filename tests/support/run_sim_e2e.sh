#!/usr/bin/env bash
# Runs a Windows test program under Wine with its own simulated printer on the transport's port.
#   run_sim_e2e.sh ROOT EXE [--transport com|lpt|tcp] [--shim none] [gtest options]
# The transport's rig (tests/support/rigs/NAME.rig, com unless given) names the library under
# test, how the printer starts and the device-entry values that reach it; the program reads them
# from ESCPOS_RIG_* (tests/support/e2e_rig.h). --shim none leaves the modem lines unreadable (a
# plain pseudo-terminal); otherwise the simulator drives CTS and DSR. The end-to-end suites share
# one prefix of their own, so that tests which unregister the libraries never pull a class away
# under them.
set -uo pipefail
root=$1; exe=$2; shift 2
transport=com
shim=()
while [ $# -gt 0 ]; do
  case "$1" in
    --transport) transport=$2; shift 2 ;;
    --shim) shim=(--shim "$2"); shift 2 ;;
    *) break ;;
  esac
done
rig="$root/tests/support/rigs/$transport.rig"
[ -f "$rig" ] || { echo "run_sim_e2e: no rig for transport '$transport' ($rig)" >&2; exit 125; }
library= sim= values= pace=
# shellcheck source=/dev/null
. "$rig"
export ESCPOS_RIG_TRANSPORT=$transport ESCPOS_RIG_LIBRARY=$library ESCPOS_RIG_VALUES=$values \
  ESCPOS_RIG_PACE=$pace
WINEPREFIX=${E2E_WINEPREFIX:-$root/build/wine/prefix-e2e}
export WINEPREFIX
# A crash ends the run at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1
# shellcheck disable=SC2086  # the rig's start options are words
exec "$root/sim/run-with-sim.sh" $sim "${shim[@]}" -- "$root/cmake/wine-run.sh" "$exe" "$@"
