#!/usr/bin/env bash
# Runs a Windows test program under Wine with its own simulated printer on the transport's port.
#   run_sim_e2e.sh ROOT EXE [--transport com|lpt|tcp|usb] [--shim none] [gtest options]
# The transport's rig (tests/support/rigs/NAME.rig, com unless given) names the library under
# test, how the printer starts and the device-entry values that reach it; the program reads them
# from ESCPOS_RIG_* (tests/support/e2e_rig.h). --shim none leaves the modem lines unreadable (a
# plain pseudo-terminal); otherwise the simulator drives CTS and DSR. The end-to-end suites share
# one prefix of their own, so that tests which unregister the libraries never pull a class away
# under them. Each step that fails says why on stderr (the scripts it runs do the same), and
# WINE_RUN_LIMIT, the test's time limit, lets cmake/wine-run.sh stop a run that would outlast it.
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
library= sim= values= device= prefix=shared power_off= power_on= pace=
# shellcheck source=/dev/null
. "$rig"
export ESCPOS_RIG_TRANSPORT=$transport ESCPOS_RIG_LIBRARY=$library ESCPOS_RIG_VALUES=$values
export ESCPOS_RIG_POWER_OFF=$power_off ESCPOS_RIG_POWER_ON=$power_on ESCPOS_RIG_PACE=$pace
if [ "$prefix" = own ]; then
  # A rig whose printer is one per Wine prefix: each port-table slot ctest hands this run has a
  # prefix of its own (one by hand).
  slot=$(env | sed -n 's/^CTEST_RESOURCE_GROUP_0_[A-Z0-9_]*=id:\([0-9]*\).*/\1/p' | head -n 1)
  WINEPREFIX=${E2E_WINEPREFIX:-$root/build/wine/prefix-$transport-${slot:-x}}
else
  WINEPREFIX=${E2E_WINEPREFIX:-$root/build/wine/prefix-e2e}
fi
export WINEPREFIX
# A crash ends the run at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || { echo "run_sim_e2e: no Wine prefix $WINEPREFIX (see above)" >&2; exit 1; }
# A rig's device may need its own program between the printer and the test (the USB bridge).
through=()
case "$device" in
  usb-bridge) through=("$root/tests/usb/rig/with-usb-bridge.sh" "$(dirname "$exe")" --) ;;
esac
# shellcheck disable=SC2086  # the rig's start options are words
exec "$root/sim/run-with-sim.sh" $sim "${shim[@]}" -- "${through[@]}" "$root/cmake/wine-run.sh" "$exe" "$@"
