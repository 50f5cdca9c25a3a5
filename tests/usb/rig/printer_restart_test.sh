#!/usr/bin/env bash
# The USB rig finds a simulated printer whose process was killed and started again behind the same
# pseudo-terminal link and control address: once it is back, the port contract's 32 KB block, many
# times the bridge's window, reaches it whole.
#   printer_restart_test.sh ROOT PORT-CONTRACT-EXE
# Run as a ctest entry holding a slot of the USB library's table: that slot's Wine prefix is its
# own, as for the USB suites (tests/support/run_sim_e2e.sh).
set -uo pipefail
root=$1; exe=$2
. "$root/sim/child-process.sh"
fail() { echo "printer_restart_test: $*" >&2; exit 1; }

if [ "${3:-}" = --under-rig ]; then
  # The command the rig runs: the bridge serves the printer that run-with-sim.sh started.
  printer=$(pgrep -f -- "--pty $ESCPOS_SIM_LINK ") || fail "no printer behind $ESCPOS_SIM_LINK"
  kill -KILL "$printer"
  # A child of run-with-sim.sh: a zombie once it has ended, until the runner takes its status.
  for _ in $(seq 1 1500); do child_ended "$printer" && break; sleep 0.02; done
  child_ended "$printer" || fail "the killed printer did not end"
  out=$(mktemp "${TMPDIR:-/tmp}/printer-again.XXXXXX") || fail "no temporary file"
  "$root/build/host/bin/escpos-sim" --pty "$ESCPOS_SIM_LINK" --modem-file "$MODEM_STATE_FILE" \
    --control "$ESCPOS_SIM_CONTROL" >"$out" 2>&1 </dev/null &
  again=$!
  trap 'child_stop "$again"; rm -f "$out"' EXIT
  child_serves "$again" "$out" ready || fail "the printer did not start again: $(cat "$out")"
  "$root/cmake/wine-run.sh" "$exe" --gtest_brief=1 \
    --gtest_filter='PortContract.EveryByteValueAndA32KBlockArriveWholeAndInOrderAtReadingSpeed'
  exit
fi

slot=$(env | sed -n 's/^CTEST_RESOURCE_GROUP_0_[A-Z0-9_]*=id:\([0-9]*\).*/\1/p' | head -n 1)
export WINEPREFIX=${E2E_WINEPREFIX:-$root/build/wine/prefix-usb-${slot:-x}}
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || fail "no Wine prefix $WINEPREFIX (see above)"
exec "$root/sim/run-with-sim.sh" --com auto --shim none -- \
  "$root/tests/usb/rig/with-usb-bridge.sh" "$(dirname "$exe")" -- "$0" "$root" "$exe" --under-rig
