#!/usr/bin/env bash
# Runs a Windows test program with the simulated printer presented as a USB printer: started by
# sim/run-with-sim.sh (which gives the printer a COM port), it starts the bridge in the same Wine
# prefix, waits until it serves, runs the program with the rig's SETUPAPI.DLL and stops the
# bridge.
#   with-usb-bridge.sh BIN-DIR -- command [args...]
# The device paths: USB_RIG_LINKS (the bridge links them to the printer) and USB_RIG_PATHS (the
# rig's SETUPAPI.DLL lists them); both default to the one printer with serial tag 12.
# A run that fails or is stopped says what the bridge said (and whether it had ended) on stderr.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
. "$root/sim/child-process.sh"
bin=$1; shift
[ "${1:-}" = -- ] && shift
: "${ESCPOS_SIM_COM:?run under sim/run-with-sim.sh --com}" "${ESCPOS_SIM_LINK:?}"
default='\\?\usb#vid_0525&pid_a700#sw00000012#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
export USB_RIG_LINKS=${USB_RIG_LINKS:-$default}
export USB_RIG_PATHS=${USB_RIG_PATHS:-$USB_RIG_LINKS}

out=$(mktemp "${TMPDIR:-/tmp}/usb-bridge.XXXXXX") || { echo "with-usb-bridge: no temporary file" >&2; exit 125; }
bridge=""
# Whether the bridge has ended, and its last words.
bridgestatus=""
bridge_words() {
  if [ -n "$bridgestatus" ]; then printf '; the bridge had ended (status %s)' "$bridgestatus"; fi
  if [ -s "$out" ]; then printf '; the bridge said:\n'; tail -n 20 "$out"; fi
}
stop() {
  child_stop "$bridge"
  # USB_BRIDGE_LOG names a file that keeps what the bridge said (with USB_BRIDGE_TRACE=1).
  if [ -n "${USB_BRIDGE_LOG:-}" ]; then cp "$out" "$USB_BRIDGE_LOG"; fi
  rm -f "$out"
}
trap stop EXIT
on_signal() {
  child_reap "$bridge" bridgestatus
  echo "with-usb-bridge: stopped by SIG$1$(bridge_words)" >&2
  command_stopped
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM

link="Z:${ESCPOS_SIM_LINK//\//\\}"
# Started as the program itself, not through wine-run.sh, so that stopping it ends the Windows
# process (and with it the pipe and the links). It writes to a file and reads nothing: a Wine
# server it happens to start keeps no test output open.
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || { echo "with-usb-bridge: no Wine prefix $WINEPREFIX (see above)" >&2; exit 125; }
"$WINELOADER" "$bin/usb_bridge.exe" "COM$ESCPOS_SIM_COM" "$link" >"$out" 2>&1 </dev/null &
bridge=$!
if ! child_serves "$bridge" "$out" 'ready.*'; then
  child_reap "$bridge" bridgestatus
  if [ -z "$bridgestatus" ]; then
    echo "with-usb-bridge: the bridge did not serve within 60 s$(bridge_words)" >&2
  else
    echo "with-usb-bridge: the bridge did not start$(bridge_words)" >&2
  fi
  exit 125
fi
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}setupapi=n,b"
run_command "$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  child_reap "$bridge" bridgestatus
  echo "with-usb-bridge: ${1##*/} ended with status $rc$(bridge_words)" >&2
fi
exit "$rc"
