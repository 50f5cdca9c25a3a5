#!/usr/bin/env bash
# Runs a Windows test program with the simulated printer presented as a USB printer: started by
# sim/run-with-sim.sh (which gives the printer a COM port), it starts the bridge in the same Wine
# prefix, waits until it serves, runs the program with the rig's SETUPAPI.DLL and stops the
# bridge.
#   with-usb-bridge.sh BIN-DIR -- command [args...]
# The device paths: USB_RIG_LINKS (the bridge links them to the printer) and USB_RIG_PATHS (the
# rig's SETUPAPI.DLL lists them); both default to the one printer with serial tag 12.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1; shift
[ "${1:-}" = -- ] && shift
: "${ESCPOS_SIM_COM:?run under sim/run-with-sim.sh --com}" "${ESCPOS_SIM_LINK:?}"
default='\\?\usb#vid_0525&pid_a700#sw00000012#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
export USB_RIG_LINKS=${USB_RIG_LINKS:-$default}
export USB_RIG_PATHS=${USB_RIG_PATHS:-$USB_RIG_LINKS}

out=$(mktemp "${TMPDIR:-/tmp}/usb-bridge.XXXXXX") || exit 125
bridge=""
stop() {
  if [ -n "$bridge" ]; then
    kill -TERM "$bridge" 2>/dev/null
    for _ in $(seq 1 250); do kill -0 "$bridge" 2>/dev/null || break; sleep 0.02; done
    kill -KILL "$bridge" 2>/dev/null
    wait "$bridge" 2>/dev/null
  fi
  # USB_BRIDGE_LOG names a file that keeps what the bridge said (with USB_BRIDGE_TRACE=1).
  if [ -n "${USB_BRIDGE_LOG:-}" ]; then cp "$out" "$USB_BRIDGE_LOG"; fi
  rm -f "$out"
}
trap stop EXIT
trap 'exit 130' INT TERM

link="Z:${ESCPOS_SIM_LINK//\//\\}"
# Started as the program itself, not through wine-run.sh, so that stopping it ends the Windows
# process (and with it the pipe and the links). It writes to a file and reads nothing: a Wine
# server it happens to start keeps no test output open.
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 125
"$WINELOADER" "$bin/usb_bridge.exe" "COM$ESCPOS_SIM_COM" "$link" >"$out" 2>&1 </dev/null &
bridge=$!
for _ in $(seq 1 1000); do
  grep -q "^ready" "$out" 2>/dev/null && break
  kill -0 "$bridge" 2>/dev/null || break
  sleep 0.02
done
if ! grep -q "^ready" "$out" 2>/dev/null; then
  echo "with-usb-bridge: the bridge did not start: $(cat "$out")" >&2
  exit 125
fi
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}setupapi=n,b"
"$@"
