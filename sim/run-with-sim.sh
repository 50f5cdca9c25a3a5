#!/usr/bin/env bash
# Runs a command with a simulated ESC/POS printer on a Wine COM or LPT port, or on TCP, then
# stops the printer.
#
#   sim/run-with-sim.sh [--com N|auto | --lpt N|auto | --tcp HOST[:PORT]] [--sim PATH]
#                       [--shim PATH|none] [escpos-sim options] -- command [args...]
#
# COM (the default) and LPT: starts escpos-sim on a pseudo-terminal, links
# $WINEPREFIX/dosdevices/comN (lptN) to it (auto: the first free number from 20 up, claimed
# atomically so parallel runs never share a port). TCP: escpos-sim listens on a port of HOST the
# system chooses. The command runs with:
#   ESCPOS_SIM_CONTROL  HOST:PORT of the control channel (SimControl connects to it)
#   ESCPOS_SIM_PORT     the port as a device entry names it: "COMN", "LPTN", or the TCP port
#   ESCPOS_SIM_COM      N (COM only), ESCPOS_SIM_LPT N (LPT only), ESCPOS_SIM_TCP HOST:PORT (TCP)
#   ESCPOS_SIM_PTY      the pseudo-terminal slave (COM, LPT)
#   ESCPOS_SIM_LINK     the simulator's link to its pseudo-terminal, gone while unplugged (COM, LPT)
#   MODEM_STATE_FILE    the file the simulator keeps the CTS/DSR lines in (COM, LPT)
#   LD_PRELOAD          the modem-line shim (COM only: so GetCommModemStatus works on the pty)
# Any other option before "--" goes to escpos-sim (e.g. --model impact, --baud 9600,
# --transcript FILE). The command's exit status is returned; 125 when the printer did not start.
# Whatever ends the run other than the command's success is said on stderr: a printer that did
# not start or that ended during the run (with what it said), a command that failed, a stop by a
# signal.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/sim/child-process.sh"
: "${WINEPREFIX:=$root/build/wine/prefix}"
export WINEPREFIX
sim="$root/build/host/bin/escpos-sim"
shim="$root/build/host/bin/modemshim.so"
kind=com
number=auto
tcphost=
simargs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; break ;;
    --com|--lpt) kind=${1#--}; number=$2; shift 2 ;;
    --tcp) kind=tcp; tcphost=$2; shift 2 ;;
    --sim) sim=$2; shift 2 ;;
    --shim) shim=$2; shift 2 ;;
    --*) simargs+=("$1" "$2"); shift 2 ;;
    *) echo "run-with-sim: unexpected $1 (the command follows --)" >&2; exit 125 ;;
  esac
done
[ $# -gt 0 ] || { echo "run-with-sim: no command given" >&2; exit 125; }
[ -x "$sim" ] || { echo "run-with-sim: $sim not built" >&2; exit 125; }
dos="$WINEPREFIX/dosdevices"
[ "$kind" = tcp ] || [ -d "$dos" ] || { echo "run-with-sim: no $dos" >&2; exit 125; }

work=$(mktemp -d "${TMPDIR:-/tmp}/escpos-sim.$$.XXXXXX") ||
  { echo "run-with-sim: no temporary folder" >&2; exit 125; }
port="$work/port"
simpid=""
link=""

cleanup() {
  child_stop "$simpid"
  if [ -n "$link" ] && [ "$(readlink "$link")" = "$port" ]; then rm -f "$link"; fi
  rm -rf "$work"
}
trap cleanup EXIT
on_signal() {
  child_reap "$simpid" simstatus
  echo "run-with-sim: stopped by SIG$1$(printer_words)" >&2
  command_stopped
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM

# Whether the printer has ended and what it said on stderr, for a message about a failed run.
simstatus=""
printer_words() {
  if [ -n "$simstatus" ]; then printf '; the simulated printer had ended (status %s)' "$simstatus"; fi
  if [ -s "$work/err" ]; then printf '; it said:\n'; tail -n 20 "$work/err"; fi
}

# A link left by a run that died is free again when its owner (the pid in the path) is gone.
stale() {
  local target owner
  target=$(readlink "$1") || return 1
  [ -e "$target" ] && return 1
  case "$target" in */escpos-sim.*/port) ;; *) return 1 ;; esac
  owner=${target##*/escpos-sim.}; owner=${owner%%.*}
  ! kill -0 "$owner" 2>/dev/null
}

claim() {
  local candidate="$dos/$kind$1"
  if [ -L "$candidate" ] && stale "$candidate"; then rm -f "$candidate"; fi
  ln -s "$port" "$candidate" 2>/dev/null && link=$candidate
}

if [ "$kind" = tcp ]; then
  # HOST, on a port the system chooses, or HOST:PORT.
  case "$tcphost" in
    *:*) serve=(--tcp "$tcphost") ;;
    *) serve=(--tcp "$tcphost:0") ;;
  esac
else
  if [ "$number" = auto ]; then
    for n in $(seq 20 99); do claim "$n" && { number=$n; break; }; done
    [ -n "$link" ] || { echo "run-with-sim: no free ${kind^^} port in $dos" >&2; exit 125; }
  else
    claim "$number" || { echo "run-with-sim: $dos/$kind$number is in use" >&2; exit 125; }
  fi
  serve=(--pty "$port" --modem-file "$work/modem")
fi

"$sim" "${serve[@]}" --control 127.0.0.1:0 "${simargs[@]}" \
  >"$work/out" 2>"$work/err" </dev/null &
simpid=$!
if ! child_serves "$simpid" "$work/out" ready; then
  child_reap "$simpid" simstatus
  if [ -z "$simstatus" ]; then
    echo "run-with-sim: escpos-sim did not say ready within 60 s$(printer_words)" >&2
  else
    echo "run-with-sim: escpos-sim did not start$(printer_words)" >&2
  fi
  exit 125
fi

export ESCPOS_SIM_CONTROL=$(sed -n 's/^control //p' "$work/out")
case "$kind" in
  tcp)
    # The simulator names the port it was given only when the system chose it.
    ESCPOS_SIM_TCP=$(sed -n 's/^tcp //p' "$work/out")
    export ESCPOS_SIM_TCP=${ESCPOS_SIM_TCP:-$tcphost}
    export ESCPOS_SIM_PORT=${ESCPOS_SIM_TCP##*:}
    ;;
  *)
    export ESCPOS_SIM_PTY=$(readlink "$port")
    export ESCPOS_SIM_LINK=$port
    export MODEM_STATE_FILE="$work/modem"
    export ESCPOS_SIM_PORT="${kind^^}$number"
    if [ "$kind" = com ]; then
      export ESCPOS_SIM_COM=$number
      if [ "$shim" != none ]; then export LD_PRELOAD="$shim${LD_PRELOAD:+:$LD_PRELOAD}"; fi
    else
      export ESCPOS_SIM_LPT=$number
    fi
    ;;
esac

run_command "$@"
rc=$?
child_reap "$simpid" simstatus
if [ "$rc" -ne 0 ]; then
  echo "run-with-sim: ${1##*/} ended with status $rc$(printer_words)" >&2
elif [ -n "$simstatus" ]; then
  echo "run-with-sim: note: the simulated printer ended during the run$(printer_words)" >&2
fi
exit "$rc"
